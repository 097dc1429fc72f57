#pragma once
#include <cstddef>
#include <unordered_map>

namespace PlmxmlHost {

/// Numbers distinct objects 1, 2, 3 ... in the order they are first met, so that every place
/// showing one shared object shows the same number.
class ObjectNumbering {
public:
    /// The object's number; `firstMeeting` tells whether it was given just now.
    unsigned int number(const void* object, bool& firstMeeting) {
        auto inserted = numbers.emplace(object, unsigned(numbers.size() + 1));
        firstMeeting = inserted.second;
        return inserted.first->second;
    }
    unsigned int number(const void* object) {
        bool firstMeeting;
        return number(object, firstMeeting);
    }
    std::size_t size() const { return numbers.size(); }

private:
    std::unordered_map<const void*, unsigned int> numbers;
};

}  // namespace PlmxmlHost

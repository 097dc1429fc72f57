#pragma once
#include <cstddef>
#include <unordered_map>

namespace PlmxmlHost {

/// Numbers distinct objects 1, 2, 3 ... in the order they are first met, so that every place
/// showing one shared object shows the same number.
class ObjectNumbering {
public:
    /// The object's number, given now when the object is met for the first time.
    unsigned int number(const void* object) {
        return numbers.try_emplace(object, unsigned(numbers.size() + 1)).first->second;  // no node made for a known one
    }
    std::size_t size() const { return numbers.size(); }

private:
    std::unordered_map<const void*, unsigned int> numbers;
};

}  // namespace PlmxmlHost

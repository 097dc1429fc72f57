#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Kelo {
namespace XML {
namespace CAD {

/// Id registry of one element kind: elements in registration order, and for each id the
/// position of the element registered last under it. Holds no ownership.
template <class Element>
class CADRegistry {
public:
    /// Appends the element and points its id at it; a null element is ignored.
    void add(Element* element, const std::string& id)
    {
        if (!element)
            return;
        const auto position = static_cast<std::uint32_t>(elements.size());
        elements.push_back(element);
        positions[id] = position;
    }

    /// The element registered last under exactly this id, or null.
    Element* find(const std::string& id) const
    {
        const auto it = positions.find(id);
        if (it == positions.end() || it->second >= elements.size())
            return nullptr;
        return elements[it->second];
    }

    const std::vector<Element*>& getElements() const { return elements; }
    std::size_t size() const { return elements.size(); }

    /// Forgets every element from position `count` on, as if they had never been added.
    /// `idOf` answers the id a remaining element was registered under. Allocates nothing, so
    /// it can undo a load that ran out of memory.
    template <class IdOf>
    void truncate(std::size_t count, IdOf idOf)
    {
        if (count >= elements.size())
            return;
        const std::uint32_t unresolved = UINT32_MAX;
        for (auto& entry : positions) {
            if (entry.second >= count)
                entry.second = unresolved;
        }
        // Walking backwards, the first element met under an id is the one registered last.
        for (std::size_t i = count; i-- > 0;) {
            const auto it = positions.find(idOf(elements[i]));
            if (it != positions.end() && it->second == unresolved)
                it->second = static_cast<std::uint32_t>(i);
        }
        for (auto it = positions.begin(); it != positions.end();) {
            if (it->second == unresolved)
                it = positions.erase(it);
            else
                ++it;
        }
        elements.resize(count);
    }

private:
    std::map<std::string, std::uint32_t> positions;
    std::vector<Element*> elements;
};

} // namespace CAD
} // namespace XML
} // namespace Kelo

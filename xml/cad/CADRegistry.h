#pragma once

#include "xml/cad/CADIdTable.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Kelo {
namespace XML {
namespace CAD {

/// Id registry of one element kind: elements in registration order, and for each id the
/// position of the element registered last under it (a CADIdTable; the ids are not copied).
/// Holds no ownership. An element is found by the id it answers through getId(), which must
/// not change while it is registered (ids are final once an element is complete).
template <class Element>
class CADRegistry {
public:
    /// Appends the element and points its id at it; a null element is ignored.
    void add(Element* element) {
        if (!element) return;
        table.reserveOne();
        hashes.push_back(CADIdTable::hashOf(element->getId()));
        try {
            elements.push_back(element);
        } catch (...) {
            hashes.pop_back();
            throw;
        }
        const auto position = static_cast<std::uint32_t>(elements.size() - 1);
        table.file(position, hashes[position], idOf());
    }

    /// The element registered last under exactly this id, or null.
    Element* find(std::string_view id) const {
        const std::uint32_t position = table.find(id, CADIdTable::hashOf(id), idOf());
        return position == CADIdTable::none ? nullptr : elements[position];
    }

    const std::vector<Element*>& getElements() const { return elements; }
    std::size_t size() const { return elements.size(); }

    /// Forgets every element from position `count` on, as if they had never been added. The
    /// forgotten elements may already be destroyed; the remaining ones are read. Allocates
    /// nothing, so it can undo a load that ran out of memory.
    void truncate(std::size_t count) noexcept {
        if (count >= elements.size()) return;
        elements.resize(count);
        hashes.resize(count);
        // The ids kept were all in the table, so they fit.
        table.clear();
        for (std::size_t i = 0; i < count; ++i) table.file(static_cast<std::uint32_t>(i), hashes[i], idOf());
    }

private:
    auto idOf() const {
        return [this](std::uint32_t position) {
            const std::string& id = elements[position]->getId();
            return std::string_view(id.data(), id.size());
        };
    }

    CADIdTable table;
    std::vector<Element*> elements;
    std::vector<std::uint32_t> hashes;  // of the ids, beside `elements`
};

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

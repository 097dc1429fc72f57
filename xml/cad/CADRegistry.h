#pragma once

#include "xml/cad/CADIdHash.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Kelo {
namespace XML {
namespace CAD {

/// Id registry of one element kind: elements in registration order, and for each id the
/// position of the element registered last under it. Holds no ownership. An element is found
/// by the id it answers through getId(), which must not change while it is registered (ids are
/// final once an element is complete).
///
/// The ids are not copied: an open-addressing table of positions into the element list, with
/// each id's hash kept beside its position, finds an element with one probe or a few. The hash
/// is keyed per process, so the ids of a file cannot be chosen to crowd the table.
template <class Element>
class CADRegistry {
public:
    /// Appends the element and points its id at it; a null element is ignored.
    void add(Element* element)
    {
        if (!element)
            return;
        if ((filled + 1) * 2 > table.size())
            grow();
        hashes.push_back(hashOf(element->getId()));
        try {
            elements.push_back(element);
        } catch (...) {
            hashes.pop_back();
            throw;
        }
        place(static_cast<std::uint32_t>(elements.size() - 1));
    }

    /// The element registered last under exactly this id, or null.
    Element* find(std::string_view id) const
    {
        if (table.empty())
            return nullptr;
        const std::uint32_t hash = hashOf(id);
        const std::size_t mask = table.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = table[i];
            if (slot.position == empty)
                return nullptr;
            if (slot.hash == hash && idOf(slot.position) == id)
                return elements[slot.position];
        }
    }

    const std::vector<Element*>& getElements() const { return elements; }
    std::size_t size() const { return elements.size(); }

    /// Forgets every element from position `count` on, as if they had never been added. The
    /// forgotten elements may already be destroyed; the remaining ones are read. Allocates
    /// nothing, so it can undo a load that ran out of memory.
    void truncate(std::size_t count) noexcept
    {
        if (count >= elements.size())
            return;
        elements.resize(count);
        hashes.resize(count);
        for (Slot& slot : table)
            slot = Slot();
        filled = 0;
        // The ids kept were all in the table, so they fit.
        for (std::size_t i = 0; i < count; ++i)
            place(static_cast<std::uint32_t>(i));
    }

private:
    static constexpr std::uint32_t empty = UINT32_MAX;

    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t position = empty;
    };

    static std::uint32_t hashOf(std::string_view id)
    {
        const std::uint64_t hash = idHash(id);
        return static_cast<std::uint32_t>(hash ^ (hash >> 32));
    }

    std::string_view idOf(std::uint32_t position) const
    {
        const std::string& id = elements[position]->getId();
        return std::string_view(id.data(), id.size());
    }

    /// Points the id of the element at `position` at it, by the hash kept for it: a later
    /// element replaces an earlier one of the same id. The ids are read only where hashes
    /// agree. The table has room.
    void place(std::uint32_t position)
    {
        const std::uint32_t hash = hashes[position];
        const std::size_t mask = table.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot& slot = table[i];
            if (slot.position == empty) {
                slot.hash = hash;
                slot.position = position;
                ++filled;
                return;
            }
            if (slot.hash == hash && idOf(slot.position) == idOf(position)) {
                slot.position = position;
                return;
            }
        }
    }

    /// Doubles the table (at least 16 places) and files the ids again by their kept hashes.
    void grow()
    {
        std::vector<Slot> larger(table.empty() ? 16 : table.size() * 2);
        const std::size_t mask = larger.size() - 1;
        for (const Slot& slot : table) {
            if (slot.position == empty)
                continue;
            std::size_t i = slot.hash & mask;
            while (larger[i].position != empty)
                i = (i + 1) & mask;
            larger[i] = slot;
        }
        table.swap(larger);
    }

    std::vector<Slot> table;
    std::size_t filled = 0;
    std::vector<Element*> elements;
    std::vector<std::uint32_t> hashes; // of the ids, beside `elements`
};

} // namespace CAD
} // namespace XML
} // namespace Kelo

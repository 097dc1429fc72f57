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
///
/// A load files the elements it registers in one go at its end (deferPlacement, placeDeferred):
/// filed one by one, each id lands in a random place of a large table and nearly every one
/// misses the cache; filed in the order of their places, they walk through the table once.
template <class Element>
class CADRegistry {
public:
    /// Appends the element and points its id at it (while placement is deferred, only appends
    /// it); a null element is ignored.
    void add(Element* element)
    {
        if (!element)
            return;
        if (!deferring && (filled + 1) * 2 > table.size())
            grow();
        facts.push_back(Facts{hashOf(element->getId()), false});
        try {
            elements.push_back(element);
        } catch (...) {
            facts.pop_back();
            throw;
        }
        if (!deferring)
            place(static_cast<std::uint32_t>(elements.size() - 1));
    }

    /// From now on elements are only appended; placeDeferred() points their ids at them. Until
    /// then lookups do not find them.
    void deferPlacement()
    {
        deferring = true;
        deferredFrom = elements.size();
    }

    /// Points the ids of the elements appended since deferPlacement() at them, with the result
    /// of adding them one by one: the later of two equal ids wins. Throws std::bad_alloc; then
    /// truncate() to the deferral's start undoes the deferral.
    void placeDeferred()
    {
        const std::size_t first = deferredFrom;
        const std::size_t count = elements.size() - first;
        if (count == 0) {
            deferring = false;
            return;
        }
        while ((filled + count) * 2 > table.size())
            grow();
        // Counted out by groups of nearby table places, each group in element order.
        const std::size_t mask = table.size() - 1;
        int shift = 0;
        while ((mask >> shift) >= groups)
            ++shift;
        std::vector<std::uint32_t> starts(groups + 1, 0);
        std::vector<std::uint32_t> order(count);
        for (std::size_t i = first; i < elements.size(); ++i)
            ++starts[((facts[i].hash & mask) >> shift) + 1];
        for (std::size_t g = 1; g <= groups; ++g)
            starts[g] += starts[g - 1];
        for (std::size_t i = first; i < elements.size(); ++i)
            order[starts[(facts[i].hash & mask) >> shift]++] = static_cast<std::uint32_t>(i);
        for (const std::uint32_t position : order)
            place(position);
        deferring = false;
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
    /// forgotten elements may already be destroyed; the remaining ones are read. Elements kept
    /// that were appended during a deferral still wait for placeDeferred(); a deferral with none
    /// left ends. Allocates nothing, so it can undo a load that ran out of memory.
    void truncate(std::size_t count) noexcept
    {
        const std::size_t filed = deferring ? deferredFrom : elements.size();
        if (deferring && count <= deferredFrom)
            deferring = false;
        if (count >= elements.size())
            return;
        elements.resize(count);
        facts.resize(count);
        for (Slot& slot : table)
            slot = Slot();
        filled = 0;
        // Only what was filed is filed again: its ids were all in the table, so they fit.
        for (std::size_t i = 0; i < count && i < filed; ++i)
            place(static_cast<std::uint32_t>(i));
    }

private:
    static constexpr std::uint32_t empty = UINT32_MAX;

    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t position = empty;
    };

    /// Per element: its id's hash, and whether it is the one its id finds.
    struct Facts {
        std::uint32_t hash = 0;
        bool current = false;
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

    /// Points the id of the element at `position` at it, by the hash its facts keep: a later
    /// element replaces an earlier one of the same id. The ids are read only where hashes
    /// agree. The table has room.
    void place(std::uint32_t position)
    {
        const std::uint32_t hash = facts[position].hash;
        facts[position].current = true;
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
                facts[slot.position].current = false;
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

    /// Deferred elements are filed in this many groups of nearby table places.
    static constexpr std::size_t groups = 4096;

    std::vector<Slot> table;
    std::size_t filled = 0;
    bool deferring = false;
    std::size_t deferredFrom = 0;
    std::vector<Element*> elements;
    std::vector<Facts> facts; // beside `elements`
};

} // namespace CAD
} // namespace XML
} // namespace Kelo

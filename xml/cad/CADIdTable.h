#pragma once

#include "xml/cad/CADIdHash.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Kelo {
namespace XML {
namespace CAD {

/// An id-keyed table of positions into a list its owner keeps: each id (or reference text) of
/// the file finds the position filed last under it. The ids are not copied: the owner answers
/// the id of a position when the table asks (`idOf`), which happens only where the hashes of
/// two ids agree. Open addressing, with each id's hash kept beside its position, finds an id
/// with one probe or a few; the hash is keyed per process, so the ids of a file cannot be
/// chosen to crowd the table.
class CADIdTable {
public:
    static constexpr std::uint32_t none = UINT32_MAX;

    /// The hash the table files `id` by.
    static std::uint32_t hashOf(std::string_view id) {
        const std::uint64_t hash = idHash(id);
        return static_cast<std::uint32_t>(hash ^ (hash >> 32));
    }

    /// The position filed under `id` (whose hash is `hash`), or none.
    template <class IdOf>
    std::uint32_t find(std::string_view id, std::uint32_t hash, IdOf idOf) const {
        return findWhere(hash, [&](std::uint32_t position) { return idOf(position) == id; });
    }

    /// The first position filed under `hash` for which `matches(position)` holds, or none: for a
    /// key that is not an id of the file, but hashed with the same keyed hash.
    template <class Matches>
    std::uint32_t findWhere(std::uint32_t hash, Matches matches) const {
        if (places.empty()) return none;
        const std::size_t mask = places.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = places[i];
            if (slot.position == none) return none;
            if (slot.hash == hash && matches(slot.position)) return slot.position;
        }
    }

    /// Makes room for one more id. Throws std::bad_alloc; the table is then unchanged.
    void reserveOne() {
        if ((filled + 1) * 2 > places.size()) grow();
    }

    /// Files `position` under its id (whose hash is `hash`): a later position replaces an earlier
    /// one of an equal id. Needs the room reserveOne() made; allocates nothing.
    template <class IdOf>
    void file(std::uint32_t position, std::uint32_t hash, IdOf idOf) noexcept {
        const std::size_t mask = places.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot& slot = places[i];
            if (slot.position == none) {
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

    /// Files `position` under `hash` beside whatever is filed there already: for a key that the
    /// owner has just looked up and not found. Needs the room reserveOne() made; allocates nothing.
    void fileNew(std::uint32_t position, std::uint32_t hash) noexcept {
        const std::size_t mask = places.size() - 1;
        std::size_t i = hash & mask;
        while (places[i].position != none) i = (i + 1) & mask;
        places[i] = Slot{hash, position};
        ++filled;
    }

    /// Forgets every id and keeps the room, so the ids filed before fit again.
    void clear() noexcept {
        for (Slot& slot : places) slot = Slot();
        filled = 0;
    }

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t position = none;
    };

    /// Doubles the table (at least 16 places) and files the ids again by their kept hashes.
    void grow() {
        std::vector<Slot> larger(places.empty() ? 16 : places.size() * 2);
        const std::size_t mask = larger.size() - 1;
        for (const Slot& slot : places) {
            if (slot.position == none) continue;
            std::size_t i = slot.hash & mask;
            while (larger[i].position != none) i = (i + 1) & mask;
            larger[i] = slot;
        }
        places.swap(larger);
    }

    std::vector<Slot> places;
    std::size_t filled = 0;
};

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

#include "visualization/TransformCoreCache.h"

#include "xml/cad/CADIdHash.h"

namespace Kelo {
namespace Visualization {

std::uint32_t TransformCoreCache::hashOf(std::string_view reference) {
    return static_cast<std::uint32_t>(XML::CAD::idHash(reference));
}

std::size_t TransformCoreCache::probe(std::string_view reference, std::uint32_t hash) const {
    const std::size_t mask = table.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = table[i];
        if (slot.position == empty || (slot.hash == hash && cores[slot.position].reference == reference)) return i;
    }
}

const osg::TransformPtr* TransformCoreCache::find(std::string_view reference) const {
    if (table.empty()) return nullptr;
    const Slot& slot = table[probe(reference, hashOf(reference))];
    return slot.position == empty ? nullptr : &cores[slot.position].core;
}

void TransformCoreCache::clear() {
    std::vector<Slot>().swap(table);
    std::vector<Cached>().swap(cores);
}

void TransformCoreCache::grow() {
    std::vector<Slot> larger(table.empty() ? 64 : table.size() * 2);
    const std::size_t mask = larger.size() - 1;
    for (const Slot& slot : table) {
        if (slot.position == empty) continue;
        std::size_t i = slot.hash & mask;
        while (larger[i].position != empty) i = (i + 1) & mask;
        larger[i] = slot;
    }
    table.swap(larger);
    cores.reserve(table.size() / 2);
}

}  // namespace Visualization
}  // namespace Kelo

#pragma once
#include "platform/osg/Transform.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace Kelo {
namespace Visualization {

/// Transform cores by transform reference text, exactly as written ("#" included). The texts
/// are not copied: they belong to the loaded document, which outlives the cache. An
/// open-addressing table of positions, each with its text's hash beside it (the document's keyed
/// hash, which a file cannot aim at one slot), finds a text with
/// one probe or a few, and a text not yet cached costs no comparison of texts at all.
class TransformCoreCache {
public:
    /// The core cached for the text, or null.
    const osg::TransformPtr* find(std::string_view reference) const;
    /// The position of the core cached for the text; when there is none, `make()` is cached
    /// for it first. A position stays valid as long as the cache.
    template <class Make>
    std::uint32_t findOrAdd(std::string_view reference, Make&& make) {
        // At most half the slots are taken, so every probe ends at an empty slot soon.
        if ((cores.size() + 1) * 2 > table.size()) grow();
        const std::uint32_t hash = hashOf(reference);
        Slot& slot = table[probe(reference, hash)];
        if (slot.position == empty) {
            cores.push_back(Cached{reference, make()});
            slot.hash = hash;
            slot.position = static_cast<std::uint32_t>(cores.size() - 1);
        }
        return slot.position;
    }
    /// The core at a position that findOrAdd answered.
    const osg::TransformPtr& at(std::uint32_t position) const { return cores[position].core; }
    /// Lets go of every core and of the table's memory; positions answered before are void.
    void clear();

private:
    static constexpr std::uint32_t empty = UINT32_MAX;
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t position = empty;
    };
    struct Cached {
        std::string_view reference;
        osg::TransformPtr core;
    };

    static std::uint32_t hashOf(std::string_view reference);
    /// The slot holding the text, or the empty slot where it would go.
    std::size_t probe(std::string_view reference, std::uint32_t hash) const;
    void grow();

    std::vector<Slot> table;
    std::vector<Cached> cores;
};

}  // namespace Visualization
}  // namespace Kelo

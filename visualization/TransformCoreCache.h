#pragma once
#include "platform/osg/Transform.h"
#include "xml/cad/CADIdTable.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace Kelo {
namespace Visualization {

/// Transform cores by transform reference text, exactly as written ("#" included). The texts
/// are not copied: they belong to the loaded document, which outlives the cache. The document's
/// id table finds a text's core with one probe or a few under the keyed hash, which a file
/// cannot aim at one slot.
class TransformCoreCache {
public:
    /// The core cached for the text, or null.
    const osg::TransformPtr* find(std::string_view reference) const;
    /// The position of the core cached for the text; when there is none, `make()` is cached
    /// for it first. A position stays valid as long as the cache.
    template <class Make>
    std::uint32_t findOrAdd(std::string_view reference, Make&& make) {
        const std::uint32_t hash = XML::CAD::CADIdTable::hashOf(reference);
        const std::uint32_t found = table.find(reference, hash,
                                               [this](std::uint32_t position) { return cores[position].reference; });
        if (found != XML::CAD::CADIdTable::none) return found;
        table.reserveOne();
        cores.push_back(Cached{reference, make()});
        const auto position = static_cast<std::uint32_t>(cores.size() - 1);
        table.fileNew(position, hash);
        return position;
    }
    /// The core at a position that findOrAdd answered.
    const osg::TransformPtr& at(std::uint32_t position) const { return cores[position].core; }
    /// Lets go of every core and of the table's memory; positions answered before are void.
    void clear();

private:
    struct Cached {
        std::string_view reference;
        osg::TransformPtr core;
    };
    XML::CAD::CADIdTable table;
    std::vector<Cached> cores;
};

}  // namespace Visualization
}  // namespace Kelo

/*
 * Looks up transform cores by reference text and empties the cache; the table answers with indexes
 * into the core vector, so both are reset together.
 */
#include "visualization/TransformCoreCache.h"

namespace Kelo {
namespace Visualization {

const osg::TransformPtr* TransformCoreCache::find(std::string_view reference) const {
    const std::uint32_t position = table.find(reference, XML::CAD::CADIdTable::hashOf(reference),
                                              [this](std::uint32_t at) { return cores[at].reference; });
    return position == XML::CAD::CADIdTable::none ? nullptr : &cores[position].core;
}

void TransformCoreCache::clear() {
    table = XML::CAD::CADIdTable();
    // Swapping with a temporary also releases the capacity, which a plain clear() would keep.
    std::vector<Cached>().swap(cores);
}

}  // namespace Visualization
}  // namespace Kelo

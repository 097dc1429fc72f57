/*
 * Decides whether a geometry can be drawn, testing the counts first, then the positions, then both
 * index arrays against the position count.
 */
#include "tools/view/VisibleScene.h"

#include <cmath>

namespace PlmxmlHost {

namespace {

/// True when the first `used` of `indices` all name one of `positions` positions.
bool indicesWithin(const std::vector<osg::UInt32>& indices, std::size_t used, std::size_t positions) {
    for (std::size_t i = 0; i < used; ++i)
        if (indices[i] >= positions) return false;
    return true;
}

}  // namespace

bool isDrawable(const osg::Geometry& geometry) {
    // Widened before multiplying, so the product is formed in std::size_t.
    const std::size_t triangleIndices = std::size_t(geometry.getTriangleCount()) * 3;
    const std::size_t lineIndices = std::size_t(geometry.getLineCount()) * 2;
    const std::size_t positions = geometry.getPositions().size();
    if (triangleIndices == 0 && lineIndices == 0) return false;
    // One non-finite position rejects the whole geometry, even if no index names it.
    for (const osg::Pnt3f& p : geometry.getPositions())
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) return false;
    // Lines alone suffice: with zero triangle indices the first check passes without reading any.
    return indicesWithin(geometry.getIndices(), triangleIndices, positions) &&
           indicesWithin(geometry.getLineIndices(), lineIndices, positions);
}

}  // namespace PlmxmlHost

/*
 * Decides whether a geometry can be shown by scanning its positions and then its used indices,
 * stopping at the first bad value.
 */
#include "tools/VisibleScene.h"

#include <cmath>

namespace PlmxmlHost {

bool isDrawable(const osg::Geometry& geometry) {
    const std::vector<osg::UInt32>& indices = geometry.getIndices();
    // Widened before multiplying, so that three times a large count cannot wrap.
    const std::size_t used = std::size_t(geometry.getTriangleCount()) * 3;
    const std::size_t positions = geometry.getPositions().size();
    if (used == 0) return false;
    for (const osg::Pnt3f& p : geometry.getPositions())
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) return false;
    for (std::size_t i = 0; i < used; ++i)
        if (indices[i] >= positions) return false;
    return true;
}

}  // namespace PlmxmlHost

/*
 * Flattens the shown part of a scene tree into a list of geometries to draw, with the totals and
 * the box that a camera is framed on. A single walk hands over each shown node with its state;
 * nodes that carry a drawable geometry become items with their matrix, material, centre and
 * winding. Results that depend on the arrays alone are kept by array address during the walk, so
 * geometry placed many times is examined once.
 */
#include "tools/view/DrawList.h"

#include "tools/view/VisibleScene.h"

#include <map>
#include <tuple>
#include <unordered_map>

namespace PlmxmlHost {

namespace {

/// The box of a position array in its own coordinates; the copies of one file share theirs.
Bounds localBounds(const std::vector<osg::Pnt3f>& positions) {
    Bounds bounds;
    for (const osg::Pnt3f& p : positions) bounds.add(p[0], p[1], p[2]);
    return bounds;
}

/// True when `m` mirrors: the determinant of its upper 3 x 3 is below zero.
bool mirrors(const osg::Matrix& m) {
    // The products are taken in double before the signs cancel. A scale of (-1, 1, 1) gives -1 and
    // counts as mirrored; a flattening matrix gives 0 and does not.
    const double minor0 = double(m.get(1, 1)) * m.get(2, 2) - double(m.get(1, 2)) * m.get(2, 1);
    const double minor1 = double(m.get(1, 0)) * m.get(2, 2) - double(m.get(1, 2)) * m.get(2, 0);
    const double minor2 = double(m.get(1, 0)) * m.get(2, 1) - double(m.get(1, 1)) * m.get(2, 0);
    return m.get(0, 0) * minor0 - m.get(0, 1) * minor1 + m.get(0, 2) * minor2 < 0;
}

// `in` and `out` must be different arrays, since each row reads all of `in` after earlier rows
// have written `out`.
void transformPoint(const osg::Matrix& m, const double in[3], double out[3]) {
    for (int r = 0; r < 3; ++r) out[r] = m.get(r, 0) * in[0] + m.get(r, 1) * in[1] + m.get(r, 2) * in[2] + m.get(r, 3);
}

}  // namespace

DrawList collectDrawList(const osg::NodePtr& root) {
    DrawList list;
    using Arrays = std::tuple<const void*, const void*, const void*>;  // triangle, line and position arrays
    std::unordered_map<const void*, Bounds> boxes;                     // by position array
    std::map<Arrays, bool> drawable;
    walkShownNodes(
        root,
        [&](const osg::Node& node, const ShownState& state, std::size_t) {
            const auto* geometry = as<osg::Geometry>(node.getCore().get());
            if (!geometry) return;
            const Arrays arrays(&geometry->getIndices(), &geometry->getLineIndices(), &geometry->getPositions());
            auto known = drawable.find(arrays);
            if (known == drawable.end()) known = drawable.emplace(arrays, isDrawable(*geometry)).first;
            if (!known->second) return;
            const std::vector<osg::Pnt3f>& positions = geometry->getPositions();
            auto box = boxes.find(&positions);
            if (box == boxes.end()) box = boxes.emplace(&positions, localBounds(positions)).first;
            DrawItem item{geometry, state.world, materialOf(*geometry, state), {0, 0, 0}, mirrors(state.world)};
            const Bounds& local = box->second;
            Bounds world;
            // Each bit of `corner` picks an end on one axis: 5 is max x, min y, max z. All eight
            // are needed because a rotation can make any of them the outermost.
            for (int corner = 0; corner < 8; ++corner) {
                const double point[3] = {(corner & 1) ? local.max[0] : local.min[0],
                                         (corner & 2) ? local.max[1] : local.min[1],
                                         (corner & 4) ? local.max[2] : local.min[2]};
                double placed[3];
                transformPoint(state.world, point, placed);
                world.add(placed[0], placed[1], placed[2]);
                list.bounds.add(placed[0], placed[1], placed[2]);
            }
            for (int i = 0; i < 3; ++i) item.centre[i] = (world.min[i] + world.max[i]) / 2;
            // Counted for each placement, so a geometry shown twice adds its triangles twice.
            list.triangles += geometry->getTriangleCount();
            list.lines += geometry->getLineCount();
            list.items.push_back(item);
        },
        [](const osg::Node&) {});
    return list;
}

}  // namespace PlmxmlHost

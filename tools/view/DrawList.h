#pragma once
#include "platform/osg/Geometry.h"
#include "platform/osg/Matrix.h"
#include "tools/view/Camera.h"

#include <cstddef>
#include <vector>

namespace PlmxmlHost {

/// One geometry as the host shows it: where it sits and the material it is drawn with.
struct DrawItem {
    const osg::Geometry* geometry;
    osg::Matrix world;
    const osg::Material* material;  ///< null: the default material
    double centre[3];               ///< the middle of its box in world coordinates, for ordering transparent ones
    bool mirrored;                  ///< `world` turns space inside out (a negative determinant), so its
                                    ///< triangles wind the other way round on the screen
};

/// Every shown geometry of a scene with its world box: what a picture draws.
struct DrawList {
    std::vector<DrawItem> items;
    Bounds bounds;
    std::size_t triangles = 0;
    std::size_t lines = 0;  ///< line segments
};

/// The shown geometry below `root` (inactive nodes left out), in tree order; the nodes must
/// stay alive and unchanged while the list is used.
DrawList collectDrawList(const osg::NodePtr& root);

}  // namespace PlmxmlHost

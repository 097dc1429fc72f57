#pragma once
#include "platform/osg/Matrix.h"
#include "tools/view/ViewSide.h"

namespace PlmxmlHost {

/// An axis-aligned box in world coordinates, empty until a point is added; points that are not
/// finite are left out.
struct Bounds {
    double min[3] = {0, 0, 0};
    double max[3] = {0, 0, 0};
    bool empty = true;
    void add(double x, double y, double z);
};

/// A perspective camera that frames a box: the box's bounding sphere fits the picture whatever
/// its aspect, seen from one side.
struct Camera {
    osg::Matrix view;         ///< world to eye coordinates
    double fieldOfViewY = 0;  ///< in radians
    double aspect = 1;        ///< width / height
    double nearPlane = 1;
    double farPlane = 2;

    /// glFrustum's arguments: left, right, bottom, top at the near plane.
    void frustum(double& left, double& right, double& bottom, double& top) const;
};

/// The camera that looks at `bounds` (not empty) from `side` in a picture of `width` x `height`.
Camera frameBounds(const Bounds& bounds, ViewSide side, int width, int height);

}  // namespace PlmxmlHost

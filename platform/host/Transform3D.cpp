/*
 * Gives the component transform a class type of its own, derived from ComponentTransform, and
 * copies it by taking over the component values.
 */
#include "platform/host/Transform3D.h"

namespace osg {

Transform3DPtr Transform3D::create() {
    return Transform3DPtr(new Transform3D);
}

const FieldContainerType& Transform3D::getClassType() {
    static const FieldContainerType type("Transform3D", &ComponentTransform::getClassType());
    return type;
}

FieldContainerPtr Transform3D::deepCopy(CloneContext&) const {
    Transform3DPtr copy = create();
    copy->copyComponentsFrom(*this);
    return copy;
}

}  // namespace osg

#pragma once
#include "platform/host/HostConfig.h"
#include "platform/osg/Transform.h"

namespace osg {

class Transform3D;
using Transform3DPtr = FCPtr<Transform3D>;

/// The host's own transform core: a component transform the host's tools edit.
class ZN_API Transform3D : public ComponentTransform {
public:
    static Transform3DPtr create();
    static const FieldContainerType& getClassType();
    const FieldContainerType& getType() const override { return getClassType(); }
    FieldContainerPtr deepCopy(CloneContext& context) const override;

private:
    Transform3D() = default;
};

}  // namespace osg

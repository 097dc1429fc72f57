#pragma once
#include "platform/host/HostConfig.h"
#include "platform/osg/Material.h"

namespace osg {

class UberMaterial;
using UberMaterialPtr = FCPtr<UberMaterial>;

/// The host's own material kind, carrying the values of the simple material it replaced.
class ZN_API UberMaterial : public SimpleMaterial {
public:
    static UberMaterialPtr create();
    static UberMaterialPtr createFrom(const SimpleMaterial& original);
    static const FieldContainerType& getClassType();
    const FieldContainerType& getType() const override { return getClassType(); }
    FieldContainerPtr deepCopy(CloneContext& context) const override;

private:
    UberMaterial() = default;
};

}  // namespace osg

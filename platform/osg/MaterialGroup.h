/*
 * Declares a node core around one counted material handle, which is replaced inside an edit
 * bracket and passed through the clone context when the core is copied.
 */
#pragma once
#include "platform/osg/Material.h"
#include "platform/osg/Node.h"

namespace osg {

class MaterialGroup;
using MaterialGroupPtr = FCPtr<MaterialGroup>;

/// A core that gives one material to everything below its node.
class OSG_API MaterialGroup : public NodeCore {
public:
    static MaterialGroupPtr create();
    static const FieldContainerType& getClassType();
    const FieldContainerType& getType() const override { return getClassType(); }

    const MaterialPtr& getMaterial() const { return material; }
    void setMaterial(const MaterialPtr& value);

    FieldContainerPtr deepCopy(CloneContext& context) const override;

private:
    MaterialGroup() = default;
    // Null until setMaterial is called, so readers must expect a group without a material.
    MaterialPtr material;
};
using MaterialGroupBase = MaterialGroup;

}  // namespace osg

#pragma once
#include "platform/osg/Material.h"
#include "platform/osg/Node.h"

#include <unordered_set>
#include <vector>

namespace osg {

class MaterialPool;
using MaterialPoolPtr = FCPtr<MaterialPool>;

/// The scene's register of materials: each material is held once, in the order it was added.
class OSG_API MaterialPool : public NodeCore {
public:
    static MaterialPoolPtr create();
    static const FieldContainerType& getClassType();
    const FieldContainerType& getType() const override { return getClassType(); }

    /// Registers every material found below `node` (material groups and geometry), once each.
    void add(const NodePtr& node);
    void add(const MaterialPtr& material);
    const std::vector<MaterialPtr>& getMaterials() const { return materials; }

private:
    MaterialPool() = default;

    std::vector<MaterialPtr> materials;
    /// The registered materials, for the test of whether one is known.
    std::unordered_set<const Material*> known;
};

}  // namespace osg

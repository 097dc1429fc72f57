#pragma once
#include "platform/osg/Material.h"
#include "platform/osg/Node.h"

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
    /// The slot of `known` that holds the material, or the empty one where it would go.
    std::size_t slotFor(const Material* material);

    std::vector<MaterialPtr> materials;
    /// Open-addressing table of the registered materials' addresses: at most half full, its size
    /// a power of two, so an import that brings a material per entry allocates only as it doubles.
    std::vector<const Material*> known;
    /// The material met last: copies of one loaded file bring the same materials again and again.
    const Material* lastMet = nullptr;
};

}  // namespace osg

#pragma once
#include "platform/osg/Material.h"
#include "platform/osg/Node.h"

#include <memory>
#include <vector>

namespace osg {

class Geometry;
using GeometryPtr = FCPtr<Geometry>;

/// Indexed triangles: positions, per-position normals (may be empty), three indices per
/// triangle, and the material they are drawn with. A copy shares the arrays with its original
/// until either is given new ones, so cloning a loaded file does not copy its vertices.
class OSG_API Geometry : public NodeCore {
public:
    static GeometryPtr create();
    static const FieldContainerType& getClassType();
    const FieldContainerType& getType() const override { return getClassType(); }

    const std::vector<Pnt3f>& getPositions() const { return *positions; }
    const std::vector<Vec3f>& getNormals() const { return *normals; }
    const std::vector<UInt32>& getIndices() const { return *indices; }
    UInt32 getTriangleCount() const { return UInt32(indices->size() / 3); }
    const MaterialPtr& getMaterial() const { return material; }

    void setPositions(std::vector<Pnt3f> value);
    void setNormals(std::vector<Vec3f> value);
    /// Three indices per triangle; every index must be below the number of positions.
    void setIndices(std::vector<UInt32> value);
    void setMaterial(const MaterialPtr& value);

    FieldContainerPtr deepCopy(CloneContext& context) const override;

private:
    Geometry();
    template <class T>
    using Shared = std::shared_ptr<const std::vector<T>>;
    Shared<Pnt3f> positions;
    Shared<Vec3f> normals;
    Shared<UInt32> indices;
    MaterialPtr material;
};

}  // namespace osg

#pragma once
#include "platform/osg/Material.h"
#include "platform/osg/Node.h"

#include <memory>
#include <vector>

namespace osg {

class Geometry;
using GeometryPtr = FCPtr<Geometry>;

/// Indexed triangles and line segments: positions, per-position normals (may be empty), three
/// indices per triangle, two per line segment into the same positions, and the material they are
/// drawn with; either kind may be absent. A copy shares the arrays with its original until either
/// is given new ones, so cloning a loaded file does not copy its vertices.
class OSG_API Geometry : public NodeCore {
public:
    static GeometryPtr create();
    static const FieldContainerType& getClassType();
    const FieldContainerType& getType() const override { return getClassType(); }

    const std::vector<Pnt3f>& getPositions() const { return *positions; }
    const std::vector<Vec3f>& getNormals() const { return *normals; }
    const std::vector<UInt32>& getIndices() const { return *indices; }
    UInt32 getTriangleCount() const { return UInt32(indices->size() / 3); }
    const std::vector<UInt32>& getLineIndices() const { return *lines; }
    UInt32 getLineCount() const { return UInt32(lines->size() / 2); }
    const MaterialPtr& getMaterial() const { return material; }

    void setPositions(std::vector<Pnt3f> value);
    void setNormals(std::vector<Vec3f> value);
    /// Three indices per triangle; every index must be below the number of positions.
    void setIndices(std::vector<UInt32> value);
    /// Two indices per line segment; every index must be below the number of positions.
    void setLineIndices(std::vector<UInt32> value);
    void setMaterial(const MaterialPtr& value);

    FieldContainerPtr deepCopy(CloneContext& context) const override;

private:
    Geometry();
    template <class T>
    using Shared = std::shared_ptr<const std::vector<T>>;
    Shared<Pnt3f> positions;
    Shared<Vec3f> normals;
    Shared<UInt32> indices;
    Shared<UInt32> lines;
    MaterialPtr material;
};

}  // namespace osg

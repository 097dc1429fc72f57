#pragma once
#include "platform/osg/Matrix.h"
#include "platform/osg/Node.h"

namespace osg {

class Transform;
class ComponentTransform;
using TransformPtr = FCPtr<Transform>;
using ComponentTransformPtr = FCPtr<ComponentTransform>;

/// A core that places its node's children with one matrix; a new one holds the identity.
class OSG_API Transform : public NodeCore {
public:
    static TransformPtr create();
    static const FieldContainerType& getClassType();
    const FieldContainerType& getType() const override { return getClassType(); }

    const Matrix& getMatrix() const { return matrix; }
    void setMatrix(const Matrix& value);

    FieldContainerPtr deepCopy(CloneContext& context) const override;

protected:
    Transform() = default;
    Matrix matrix;
};
using TransformBase = Transform;

/// A transform given by its components; its matrix is T * C * R * SO * S * SO^-1 * C^-1 and
/// follows every change of a component.
class OSG_API ComponentTransform : public Transform {
public:
    static ComponentTransformPtr create();
    static const FieldContainerType& getClassType();
    const FieldContainerType& getType() const override { return getClassType(); }

    const Vec3f& getTranslation() const { return translation; }
    const Quaternion& getRotation() const { return rotation; }
    const Vec3f& getScale() const { return scale; }
    const Vec3f& getCenter() const { return center; }
    const Quaternion& getScaleOrientation() const { return scaleOrientation; }
    void setTranslation(const Vec3f& value);
    void setRotation(const Quaternion& value);
    void setScale(const Vec3f& value);
    void setCenter(const Vec3f& value);
    void setScaleOrientation(const Quaternion& value);
    /// Sets translation, rotation, scale and scale orientation at once (the center stays) and
    /// builds the matrix once.
    void setComponents(const Vec3f& newTranslation, const Quaternion& newRotation, const Vec3f& newScale,
                       const Quaternion& newScaleOrientation);

    FieldContainerPtr deepCopy(CloneContext& context) const override;

protected:
    ComponentTransform() = default;
    void copyComponentsFrom(const ComponentTransform& other);
    void updateMatrix();

private:
    Vec3f translation;
    Quaternion rotation;
    Vec3f scale{1.f, 1.f, 1.f};
    Vec3f center;
    Quaternion scaleOrientation;
};
using ComponentTransformBase = ComponentTransform;

}  // namespace osg

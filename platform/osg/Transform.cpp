/*
 * Implements cores that carry a matrix, either set directly or built from translation, rotation,
 * scale, center and scale orientation. Each component setter stores its value and then rebuilds
 * the whole matrix, so reading the matrix costs no computation. Copies take over the values but
 * not the nodes that carry the core; Node::deepCopy enters those itself.
 */
#include "platform/osg/Transform.h"

namespace osg {

const FieldContainerType& Transform::getClassType() {
    static const FieldContainerType type("Transform", &NodeCore::getClassType());
    return type;
}

TransformPtr Transform::create() {
    return TransformPtr(new Transform);
}

void Transform::setMatrix(const Matrix& value) {
    checkEditing();
    matrix = value;
}

FieldContainerPtr Transform::deepCopy(CloneContext&) const {
    TransformPtr copy = create();
    copy->matrix = matrix;
    return copy;
}

const FieldContainerType& ComponentTransform::getClassType() {
    // Derived from Transform, so a share list that names Transform keeps these shared as well.
    static const FieldContainerType type("ComponentTransform", &Transform::getClassType());
    return type;
}

ComponentTransformPtr ComponentTransform::create() {
    // No rebuild is needed: the default components describe the identity, which a new matrix
    // already holds.
    return ComponentTransformPtr(new ComponentTransform);
}

void ComponentTransform::setTranslation(const Vec3f& value) {
    checkEditing();
    translation = value;
    updateMatrix();
}
void ComponentTransform::setRotation(const Quaternion& value) {
    checkEditing();
    rotation = value;
    updateMatrix();
}
void ComponentTransform::setScale(const Vec3f& value) {
    checkEditing();
    scale = value;
    updateMatrix();
}
void ComponentTransform::setCenter(const Vec3f& value) {
    checkEditing();
    center = value;
    updateMatrix();
}
void ComponentTransform::setScaleOrientation(const Quaternion& value) {
    checkEditing();
    scaleOrientation = value;
    updateMatrix();
}

void ComponentTransform::setComponents(const Vec3f& newTranslation, const Quaternion& newRotation,
                                       const Vec3f& newScale, const Quaternion& newScaleOrientation) {
    checkEditing();
    translation = newTranslation;
    rotation = newRotation;
    scale = newScale;
    scaleOrientation = newScaleOrientation;
    updateMatrix();
}

void ComponentTransform::updateMatrix() {
    // With center (1, 0, 0), a half turn about z and all else at its default, the origin moves to
    // (2, 0, 0) while the center stays in place.
    matrix.setTransform(translation, rotation, scale, scaleOrientation, center);
}

void ComponentTransform::copyComponentsFrom(const ComponentTransform& other) {
    translation = other.translation;
    rotation = other.rotation;
    scale = other.scale;
    center = other.center;
    scaleOrientation = other.scaleOrientation;
    // Copied rather than rebuilt, so both matrices hold exactly the same floats.
    matrix = other.matrix;
}

FieldContainerPtr ComponentTransform::deepCopy(CloneContext&) const {
    ComponentTransformPtr copy = create();
    copy->copyComponentsFrom(*this);
    return copy;
}

}  // namespace osg

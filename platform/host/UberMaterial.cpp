/*
 * Makes material objects that take over the values of a simple material; conversion and deep copy
 * share that one step, and the class type names SimpleMaterial as its parent.
 */
#include "platform/host/UberMaterial.h"

namespace osg {

UberMaterialPtr UberMaterial::create() {
    return UberMaterialPtr(new UberMaterial);
}

UberMaterialPtr UberMaterial::createFrom(const SimpleMaterial& original) {
    UberMaterialPtr material = create();
    material->copyValuesFrom(original);
    return material;
}

const FieldContainerType& UberMaterial::getClassType() {
    static const FieldContainerType type("UberMaterial", &SimpleMaterial::getClassType());
    return type;
}

FieldContainerPtr UberMaterial::deepCopy(CloneContext&) const {
    UberMaterialPtr copy = create();
    copy->copyValuesFrom(*this);
    return copy;
}

}  // namespace osg

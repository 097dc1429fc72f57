/*
 * Defines the material types and how a simple material is cloned: deepCopy makes a fresh object
 * and lets copyValuesFrom fill it.
 */
#include "platform/osg/Material.h"

namespace osg {

const FieldContainerType& Material::getClassType() {
    static const FieldContainerType type("Material", &FieldContainer::getClassType());
    return type;
}

const FieldContainerType& SimpleMaterial::getClassType() {
    static const FieldContainerType type("SimpleMaterial", &Material::getClassType());
    return type;
}

SimpleMaterialPtr SimpleMaterial::create() {
    return SimpleMaterialPtr(new SimpleMaterial);
}

// Writes the fields directly, so no edit bracket is needed. A field added to the class must be
// added here too, or clones lose it.
void SimpleMaterial::copyValuesFrom(const SimpleMaterial& other) {
    ambient = other.ambient;
    diffuse = other.diffuse;
    specular = other.specular;
    emission = other.emission;
    shininess = other.shininess;
    transparency = other.transparency;
    name = other.name;  // fixed text: the copy shares it
}

// A derived kind must override this, or its clone is a plain SimpleMaterial.
FieldContainerPtr SimpleMaterial::deepCopy(CloneContext&) const {
    SimpleMaterialPtr copy = create();
    copy->copyValuesFrom(*this);
    return copy;
}

}  // namespace osg

#pragma once
#include "platform/osg/FieldContainer.h"
#include "platform/osg/Name.h"
#include "platform/osg/Vector.h"

namespace osg {

class Material;
class SimpleMaterial;
using MaterialPtr = FCPtr<Material>;
using SimpleMaterialPtr = FCPtr<SimpleMaterial>;

/// Base of every surface description that geometry and material groups refer to.
class OSG_API Material : public FieldContainer {
public:
    static const FieldContainerType& getClassType();
    const FieldContainerType& getType() const override { return getClassType(); }

    /// The material's own name (set by the host's material utilities); null when none was set.
    const std::string* getName() const { return name ? &name->getText() : nullptr; }
    void setName(const std::string& value) { name = Name::create(value); }
    /// Gives the material a name object that nodes and other materials may share.
    void setName(const NamePtr& value) { name = value; }

protected:
    Material() = default;

private:
    friend class SimpleMaterial;
    NamePtr name;
};

/// Colours and surface values of a fixed-function material. A new one is black in all four
/// colours, with shininess 1 and transparency 0.
class OSG_API SimpleMaterial : public Material {
public:
    static SimpleMaterialPtr create();
    static const FieldContainerType& getClassType();
    const FieldContainerType& getType() const override { return getClassType(); }

    const Color3f& getAmbient() const { return ambient; }
    const Color3f& getDiffuse() const { return diffuse; }
    const Color3f& getSpecular() const { return specular; }
    const Color3f& getEmission() const { return emission; }
    float getShininess() const { return shininess; }
    float getTransparency() const { return transparency; }
    void setAmbient(const Color3f& value) {
        checkEditing();
        ambient = value;
    }
    void setDiffuse(const Color3f& value) {
        checkEditing();
        diffuse = value;
    }
    void setSpecular(const Color3f& value) {
        checkEditing();
        specular = value;
    }
    void setEmission(const Color3f& value) {
        checkEditing();
        emission = value;
    }
    void setShininess(float value) {
        checkEditing();
        shininess = value;
    }
    void setTransparency(float value) {
        checkEditing();
        transparency = value;
    }

    FieldContainerPtr deepCopy(CloneContext& context) const override;

protected:
    SimpleMaterial() = default;
    /// Copies the colours, values and name of `other`, for derived kinds built from a simple one.
    void copyValuesFrom(const SimpleMaterial& other);

private:
    Color3f ambient, diffuse, specular, emission;
    float shininess = 1.f;
    float transparency = 0.f;
};
using SimpleMaterialBase = SimpleMaterial;

}  // namespace osg

#pragma once

#include "xml/cad/CADBase.h"

#include <string>
#include <vector>

namespace Kelo {
namespace XML {
namespace CAD {

/// A "Material": colours (red, green, blue lists) and surface values from its attributes.
class CADMaterial : public CADBase {
public:
    explicit CADMaterial(CADBase* parent);
    ~CADMaterial() override;

    /// A colour attribute replaces its list whatever the count of numbers; "shininess" and
    /// "alpha" take the first number and stay unchanged without one.
    void readAttributes(const TiXmlElement* element) override;

    const std::vector<float>& getAmbient() const { return ambient; }
    const std::vector<float>& getDiffuse() const { return diffuse; }
    const std::vector<float>& getSpecular() const { return specular; }
    const std::vector<float>& getEmissive() const { return emissive; }
    float getShininess() const { return shininess; }
    /// Opacity: 1 is opaque.
    float getAlpha() const { return alpha; }
    const std::string& getMaterialName() const { return materialName; }

private:
    std::vector<float> ambient;
    std::vector<float> diffuse;
    std::vector<float> specular;
    std::vector<float> emissive;
    float shininess = 0.0f;
    float alpha = 1.0f;
    std::string materialName;
};

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

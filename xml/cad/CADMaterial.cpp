/*
 * Turns the attributes of a material element into colour lists, two surface numbers and a name.
 * The constructor sets the colours that hold when the file gives none, and readAttributes then
 * overwrites only what it finds.
 */
#include "xml/cad/CADMaterial.h"

#include "xml/cad/CADReference.h"

#include <tinyxml.h>

#include <string_view>

namespace Kelo {
namespace XML {
namespace CAD {

namespace {

// The first number of a value, as a float list reads it; false when there is none.
bool readFirstNumber(const std::string& text, float& value) {
    std::vector<float> numbers;
    readFloatList(text, numbers);
    // Leaving `value` untouched is what keeps the member defaults: a shininess without a number
    // stays 0 and an alpha stays 1.
    if (numbers.empty()) return false;
    value = numbers.front();
    return true;
}

}  // namespace

CADMaterial::CADMaterial(CADBase* parent)
    : CADBase(parent),
      ambient{0.0f, 0.0f, 0.0f},
      diffuse{0.5f, 0.5f, 0.5f},
      specular{0.0f, 0.0f, 0.0f},
      emissive{0.0f, 0.0f, 0.0f} {}

CADMaterial::~CADMaterial() = default;

// The length of a colour list is not checked here: diffuse="0.2 0.4" leaves two numbers, so code
// that uses a colour must check the size before it reads blue.
void CADMaterial::readAttributes(const TiXmlElement* element) {
    for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next()) {
        const std::string_view attributeName = attribute->NameTStr();
        const std::string& value = attribute->ValueStr();
        if (attributeName == "ambient")
            readFloatList(value, ambient);
        else if (attributeName == "diffuse")
            readFloatList(value, diffuse);
        else if (attributeName == "specular")
            readFloatList(value, specular);
        else if (attributeName == "emissive")
            readFloatList(value, emissive);
        else if (attributeName == "shininess")
            readFirstNumber(value, shininess);
        else if (attributeName == "alpha")
            readFirstNumber(value, alpha);
        else if (attributeName == "name")
            materialName = value;
    }
}

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

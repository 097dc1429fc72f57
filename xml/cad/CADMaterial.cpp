#include "xml/cad/CADMaterial.h"

#include "xml/cad/CADReference.h"

#include <tinyxml.h>

#include <cstring>

namespace Kelo {
namespace XML {
namespace CAD {

namespace {

// The first number of a value, as a float list reads it; false when there is none.
bool readFirstNumber(const std::string& text, float& value)
{
    std::vector<float> numbers;
    readFloatList(text, numbers);
    if (numbers.empty())
        return false;
    value = numbers.front();
    return true;
}

} // namespace

CADMaterial::CADMaterial(CADBase* parent)
    : CADBase(parent)
    , ambient{0.0f, 0.0f, 0.0f}
    , diffuse{0.5f, 0.5f, 0.5f}
    , specular{0.0f, 0.0f, 0.0f}
    , emissive{0.0f, 0.0f, 0.0f}
{
}

CADMaterial::~CADMaterial() = default;

void CADMaterial::readAttributes(const TiXmlElement* element)
{
    for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next()) {
        const char* attributeName = attribute->Name();
        const std::string& value = attribute->ValueStr();
        if (std::strcmp(attributeName, "ambient") == 0)
            readFloatList(value, ambient);
        else if (std::strcmp(attributeName, "diffuse") == 0)
            readFloatList(value, diffuse);
        else if (std::strcmp(attributeName, "specular") == 0)
            readFloatList(value, specular);
        else if (std::strcmp(attributeName, "emissive") == 0)
            readFloatList(value, emissive);
        else if (std::strcmp(attributeName, "shininess") == 0)
            readFirstNumber(value, shininess);
        else if (std::strcmp(attributeName, "alpha") == 0)
            readFirstNumber(value, alpha);
        else if (std::strcmp(attributeName, "name") == 0)
            materialName = value;
    }
}

} // namespace CAD
} // namespace XML
} // namespace Kelo

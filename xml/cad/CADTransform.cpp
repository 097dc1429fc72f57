#include "xml/cad/CADTransform.h"

#include "xml/cad/CADReference.h"

#include <tinyxml.h>

#include <string_view>

namespace Kelo {
namespace XML {
namespace CAD {

CADTransform::CADTransform(CADBase* parent) : CADBase(parent) {}

CADTransform::~CADTransform() = default;

void CADTransform::read(const TiXmlElement* element) {
    CADBase::read(element);
    // Text split by a comment or a CDATA section still gives one list of numbers.
    // The numbers are gathered aside, so that the values take no more room than they need.
    std::vector<float> numbers;
    for (const TiXmlNode* node = element->FirstChild(); node; node = node->NextSibling()) {
        if (const TiXmlText* text = node->ToText()) {
            const std::string& words = text->ValueStr();
            if (numbers.empty()) numbers.reserve(16);
            appendFloatList(words.data(), words.size(), numbers);
        }
    }
    // Numbers that fill their room exactly (a general transform's sixteen) become the values.
    if (values.empty() && numbers.size() == numbers.capacity())
        values.swap(numbers);
    else
        values.insert(values.end(), numbers.begin(), numbers.end());
}

void CADTransform::readAttributes(const TiXmlElement* element) {
    for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next()) {
        if (std::string_view(attribute->NameTStr()) != "type") continue;
        const std::string& value = attribute->ValueStr();
        if (value == "rotate")
            type = Rotate;
        else if (value == "translate")
            type = Translate;
        else if (value == "scale")
            type = Scale;
        else if (value == "general3")
            type = General3;
        else if (value == "general")
            type = General;
    }
}

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

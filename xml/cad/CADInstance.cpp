/*
 * Fills one placement of a part from its element. Reference texts come in through the attributes,
 * and child elements are then offered to createTransform. A transform found there leaves its id in
 * the field that the transformRef attribute also writes, so callers read one reference whichever
 * form the file used.
 */
#include "xml/cad/CADInstance.h"

#include "xml/cad/CADReference.h"
#include "xml/cad/CADTransform.h"

#include <tinyxml.h>

#include <string_view>

namespace Kelo {
namespace XML {
namespace CAD {

CADInstance::CADInstance(CADBase* parent) : CADBase(parent) {}

CADInstance::~CADInstance() = default;

void CADInstance::read(const TiXmlElement* element) {
    CADBase::read(element);
    // Unlike other elements, an instance names itself before its transforms are read, so their
    // generated ids start with the instance's.
    if (id.empty()) id = generatedId("inst");
    for (const TiXmlNode* node = element->FirstChild(); node; node = node->NextSibling()) {
        const TiXmlElement* child = node->ToElement();
        if (!child) continue;
        // Each transform child overwrites the reference, so with two of them the second one's id
        // remains.
        if (CADTransform* transform = createTransform(child)) transformRef = transform->getId();
    }
}

// Attributes not listed here are passed over. An empty transformRef or materialRef counts as
// absent, because the has...Ref() checks test for empty text.
void CADInstance::readAttributes(const TiXmlElement* element) {
    for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next()) {
        const std::string_view attributeName = attribute->NameTStr();
        if (attributeName == "partRef")
            partRef = attribute->ValueStr();
        else if (attributeName == "transformRef")
            transformRef = attribute->ValueStr();
        else if (attributeName == "materialRef")
            materialRef = attribute->ValueStr();
        else if (attributeName == "representationRefs")
            readReferenceList(attribute->ValueStr(), representationRefs);
    }
}

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

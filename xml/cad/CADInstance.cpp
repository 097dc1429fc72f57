#include "xml/cad/CADInstance.h"

#include "xml/cad/CADReference.h"
#include "xml/cad/CADTransform.h"

#include <tinyxml.h>

#include <cstring>

namespace Kelo {
namespace XML {
namespace CAD {

CADInstance::CADInstance(CADBase* parent)
    : CADBase(parent)
{
}

CADInstance::~CADInstance() = default;

void CADInstance::read(const TiXmlElement* element)
{
    CADBase::read(element);
    // Unlike other elements, an instance names itself before its transforms are read, so their
    // generated ids start with the instance's.
    if (id.empty())
        id = generatedId("inst");
    for (const TiXmlNode* node = element->FirstChild(); node; node = node->NextSibling()) {
        const TiXmlElement* child = node->ToElement();
        if (!child)
            continue;
        if (CADTransform* transform = createTransform(child))
            transformRef = transform->getId();
    }
}

void CADInstance::readAttributes(const TiXmlElement* element)
{
    for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next()) {
        const char* attributeName = attribute->Name();
        if (std::strcmp(attributeName, "partRef") == 0)
            partRef = attribute->ValueStr();
        else if (std::strcmp(attributeName, "transformRef") == 0)
            transformRef = attribute->ValueStr();
        else if (std::strcmp(attributeName, "materialRef") == 0)
            materialRef = attribute->ValueStr();
        else if (std::strcmp(attributeName, "representationRefs") == 0)
            readReferenceList(attribute->ValueStr(), representationRefs);
    }
}

} // namespace CAD
} // namespace XML
} // namespace Kelo

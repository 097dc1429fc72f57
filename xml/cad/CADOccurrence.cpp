/*
 * Reads one node of the occurrence tree, whose links may be written as reference attributes or as
 * nested elements. Both forms end in the same fields: a nested occurrence, transform or material
 * is created first and then recorded by its id. CADOccurrenceIndex later reads instanceRefs
 * directly to group occurrences by path.
 */
#include "xml/cad/CADOccurrence.h"

#include "xml/cad/CADMaterial.h"
#include "xml/cad/CADReference.h"
#include "xml/cad/CADTransform.h"

#include <tinyxml.h>

#include <string_view>

namespace Kelo {
namespace XML {
namespace CAD {

CADOccurrence::CADOccurrence(CADBase* parent) : CADBase(parent) {}

CADOccurrence::~CADOccurrence() = default;

void CADOccurrence::read(const TiXmlElement* element) {
    CADBase::read(element);
    for (const TiXmlNode* node = element->FirstChild(); node; node = node->NextSibling()) {
        const TiXmlElement* child = node->ToElement();
        if (!child) continue;
        // The first creator to return an object takes the child, and the later ones are not tried.
        // Nested occurrences add up in document order, while a further transform or material
        // replaces the reference before it.
        if (CADOccurrence* occurrence = createOccurrence(child))
            occurrenceRefs.push_back(occurrence->getId());
        else if (CADTransform* transform = createTransform(child))
            transformRef = transform->getId();
        else if (CADMaterial* material = createMaterial(child))
            materialRef = material->getId();
    }
}

void CADOccurrence::readAttributes(const TiXmlElement* element) {
    for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next()) {
        const std::string_view attributeName = attribute->NameTStr();
        // The texts are stored unresolved; looking up the elements they name is left to later
        // code, so a reference may point to an element further down the file.
        if (attributeName == "transformRef")
            transformRef = attribute->ValueStr();
        else if (attributeName == "materialRef")
            materialRef = attribute->ValueStr();
        else if (attributeName == "instanceRefs")
            readReferenceList(attribute->ValueStr(), instanceRefs);
        else if (attributeName == "occurrenceRefs")
            readReferenceList(attribute->ValueStr(), occurrenceRefs);
        else if (attributeName == "instancedRef")
            instancedRef = attribute->ValueStr();
        else if (attributeName == "parentRef")
            parentRef = attribute->ValueStr();
    }
}

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

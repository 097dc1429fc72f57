/*
 * Turns one part element into reference lists and an enum value, keeping ids rather than pointers
 * to the objects it creates. Attributes are taken first, then each child element is offered to the
 * creation calls in turn until one answers non-null. Representations and materials are recorded
 * here, while an occurrence is handed up to the enclosing product definition.
 */
#include "xml/cad/CADPart.h"

#include "xml/cad/CADMaterial.h"
#include "xml/cad/CADProductDef.h"
#include "xml/cad/CADReference.h"
#include "xml/cad/CADRepresentation.h"

#include <tinyxml.h>

#include <string_view>

namespace Kelo {
namespace XML {
namespace CAD {

namespace {

struct PartTypeWord {
    const char* word;
    CADPart::PartType type;
};

// A word without a row here is ignored when read, so a new PartType value needs its own row.
const PartTypeWord partTypeWords[] = {
    {"assembly", CADPart::Assembly}, {"minimal", CADPart::Minimal}, {"wire", CADPart::Wire},
    {"solid", CADPart::Solid},       {"sheet", CADPart::Sheet},     {"general", CADPart::General},
};

}  // namespace

CADPart::CADPart(CADBase* parent) : CADBase(parent) {}

CADPart::~CADPart() = default;

void CADPart::read(const TiXmlElement* element) {
    // Must run before the loop, since the attribute references have to stand ahead of the child
    // ids in representationRefs.
    CADBase::read(element);
    for (const TiXmlNode* node = element->FirstChild(); node; node = node->NextSibling()) {
        const TiXmlElement* child = node->ToElement();
        if (!child) continue;
        if (CADRepresentation* representation = createRepresentation(child)) {
            representationRefs.push_back(representation->getId());
        } else if (CADMaterial* material = createMaterial(child)) {
            // A Material child replaces the materialRef attribute, and of several such children
            // the last one wins.
            materialRef = material->getId();
        } else if (CADOccurrence* occurrence = createOccurrence(child)) {
            // An occurrence written inside a part belongs to the product definition above it.
            if (CADProductDef* productDef = getProductDef()) productDef->addOccurrence(occurrence);
        }
    }
}

void CADPart::readAttributes(const TiXmlElement* element) {
    for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next()) {
        const std::string_view attributeName = attribute->NameTStr();
        if (attributeName == "type") {
            for (const PartTypeWord& entry : partTypeWords) {
                // The match is case-sensitive: "solid" gives Solid, while "SOLID" or an unknown
                // word leaves the type as it was, initially Assembly.
                if (attribute->ValueStr() == entry.word) type = entry.type;
            }
        } else if (attributeName == "representationRefs") {
            readReferenceList(attribute->ValueStr(), representationRefs);
        } else if (attributeName == "instanceRefs") {
            readReferenceList(attribute->ValueStr(), instanceRefs);
        } else if (attributeName == "partRefs") {
            readReferenceList(attribute->ValueStr(), partRefs);
        } else if (attributeName == "materialRef") {
            materialRef = attribute->ValueStr();
        } else if (attributeName == "revisionRef") {
            revisionRef = attribute->ValueStr();
        }
    }
}

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

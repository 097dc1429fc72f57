/*
 * Reads one representation element, first its attributes and then its children, into reference
 * strings and a type. Each child is offered to the creation calls in turn, and the first non-null
 * answer decides where its id is noted. Transforms and compounds are remembered by id, not by
 * pointer.
 */
#include "xml/cad/CADRepresentation.h"

#include "xml/cad/CADCompoundRef.h"
#include "xml/cad/CADMaterial.h"
#include "xml/cad/CADTransform.h"

#include <tinyxml.h>

#include <string_view>

namespace Kelo {
namespace XML {
namespace CAD {

CADRepresentation::CADRepresentation(CADBase* parent) : CADBase(parent) {}

CADRepresentation::~CADRepresentation() = default;

void CADRepresentation::read(const TiXmlElement* element) {
    CADBase::read(element);
    for (const TiXmlNode* node = element->FirstChild(); node; node = node->NextSibling()) {
        const TiXmlElement* child = node->ToElement();
        if (!child) continue;
        // A Transform child overrides the transformRef attribute, and with several the last one
        // counts; compound ids accumulate instead, in child order.
        if (CADTransform* transform = createTransform(child))
            transformRef = transform->getId();
        else if (CADCompoundRef* compound = createCompoundRep(child))
            compoundRefs.push_back(compound->getId());
        else
            createMaterial(child);  // registered, but the representation does not point at it
    }
}

// Each attribute handled sets a member of its own, so their order in the tag does not matter;
// other names are passed over here.
void CADRepresentation::readAttributes(const TiXmlElement* element) {
    for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next()) {
        const std::string_view attributeName = attribute->NameTStr();
        const std::string& value = attribute->ValueStr();
        if (attributeName == "transformRef") {
            transformRef = value;
        } else if (attributeName == "location") {
            location = value;
        } else if (attributeName == "format") {
            format = value;
        } else if (attributeName == "type") {
            // Matching is case-sensitive, and a word that fits no branch, such as "Flat", leaves
            // the type unchanged.
            if (value == "default")
                type = Default;
            else if (value == "simplified")
                type = Simplified;
            else if (value == "flat")
                type = Flat;
            else if (value == "user")
                type = User;
        }
    }
}

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

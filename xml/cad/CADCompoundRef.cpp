/*
 * Reads a compound representation's attributes in two passes: the base class takes its own first,
 * then a second pass over the same attributes looks for the three extra kinds.
 */
#include "xml/cad/CADCompoundRef.h"

#include <tinyxml.h>

#include <string_view>

namespace Kelo {
namespace XML {
namespace CAD {

CADCompoundRef::CADCompoundRef(CADBase* parent) : CADRepresentation(parent) {}

CADCompoundRef::~CADCompoundRef() = default;

void CADCompoundRef::readAttributes(const TiXmlElement* element) {
    CADRepresentation::readAttributes(element);
    // The kinds only a compound representation takes.
    for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next()) {
        if (std::string_view(attribute->NameTStr()) != "type") continue;
        const std::string& value = attribute->ValueStr();
        // Any other value leaves the type as the base class's pass left it, so this pass must come
        // second.
        if (value == "construction")
            type = Construction;
        else if (value == "weld")
            type = Weld;
        else if (value == "midsurface")
            type = Midsurface;
    }
}

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

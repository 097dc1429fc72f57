#include "xml/cad/CADInstanceGraph.h"

#include "xml/cad/CADReference.h"
#include "xml/cad/CADXmlStream.h"

#include <tinyxml.h>

#include <string_view>

namespace Kelo {
namespace XML {
namespace CAD {

CADInstanceGraph::CADInstanceGraph(CADBase* parent) : CADBase(parent) {}

CADInstanceGraph::~CADInstanceGraph() = default;

// No base read: an instance graph takes id and name itself and never creates user data.
void CADInstanceGraph::read(CADXmlStream& stream, const TiXmlElement* startTag) {
    readStartTag(startTag);
    while (const TiXmlElement* child = stream.nextChild()) {
        if (!createInstance(child) && !createPart(child)) createTransform(child);
    }
}

void CADInstanceGraph::readAttributes(const TiXmlElement* element) {
    for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next()) {
        const std::string_view attributeName = attribute->NameTStr();
        if (attributeName == "rootInstanceRef")
            rootRefs.assign(1, attribute->ValueStr());
        else if (attributeName == "rootRefs")
            readReferenceList(attribute->ValueStr(), rootRefs);
    }
}

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

#include "xml/cad/CADInstanceGraph.h"

#include "xml/cad/CADReference.h"

#include <tinyxml.h>

#include <cstring>

namespace Kelo {
namespace XML {
namespace CAD {

CADInstanceGraph::CADInstanceGraph(CADBase* parent)
    : CADBase(parent)
{
}

CADInstanceGraph::~CADInstanceGraph() = default;

// No base read: an instance graph takes id and name itself and never creates user data.
void CADInstanceGraph::read(const TiXmlElement* element)
{
    readBaseAttributes(element);
    readAttributes(element);
    for (const TiXmlNode* node = element->FirstChild(); node;) {
        const TiXmlNode* next = node->NextSibling();
        const TiXmlElement* child = node->ToElement();
        if (child && !createInstance(child) && !createPart(child))
            createTransform(child);
        releaseChild(element, node);
        node = next;
    }
}

void CADInstanceGraph::readAttributes(const TiXmlElement* element)
{
    for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next()) {
        const char* attributeName = attribute->Name();
        if (std::strcmp(attributeName, "rootInstanceRef") == 0)
            rootRefs.assign(1, attribute->ValueStr());
        else if (std::strcmp(attributeName, "rootRefs") == 0)
            readReferenceList(attribute->ValueStr(), rootRefs);
    }
}

} // namespace CAD
} // namespace XML
} // namespace Kelo

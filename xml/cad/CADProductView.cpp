#include "xml/cad/CADProductView.h"

#include "xml/cad/CADOccurrence.h"
#include "xml/cad/CADReference.h"

#include <tinyxml.h>

#include <cstring>

namespace Kelo {
namespace XML {
namespace CAD {

CADProductView::CADProductView(CADBase* parent)
    : CADBase(parent)
{
}

CADProductView::~CADProductView() = default;

void CADProductView::read(const TiXmlElement* element)
{
    CADBase::read(element);
    // A view naming exactly one root keeps it; otherwise its Occurrence children are roots too.
    const bool singleRoot = rootRefs.size() == 1;
    for (const TiXmlNode* node = element->FirstChild(); node;) {
        const TiXmlNode* next = node->NextSibling();
        if (const TiXmlElement* child = node->ToElement()) {
            if (CADOccurrence* occurrence = createOccurrence(child)) {
                if (!singleRoot)
                    rootRefs.push_back(occurrence->getId());
            }
        }
        releaseChild(element, node);
        node = next;
    }
}

void CADProductView::readAttributes(const TiXmlElement* element)
{
    for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next()) {
        const char* attributeName = attribute->Name();
        if (std::strcmp(attributeName, "rootRefs") == 0)
            readReferenceList(attribute->ValueStr(), rootRefs);
        else if (std::strcmp(attributeName, "primaryOccurrenceView") == 0)
            rootRefs.assign(1, attribute->ValueStr());
        else if (std::strcmp(attributeName, "state") == 0 && attribute->ValueStr() == "active")
            active = true;
    }
}

std::vector<CADOccurrence*> CADProductView::findOccurrences(const std::vector<std::string>& instanceRefs) const
{
    if (occurrenceIndex.isBuilt())
        return occurrenceIndex.find(instanceRefs);
    if (!document)
        return {};
    return CADOccurrenceIndex::scan(*document, rootRefs, instanceRefs);
}

} // namespace CAD
} // namespace XML
} // namespace Kelo

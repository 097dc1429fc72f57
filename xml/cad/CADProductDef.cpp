#include "xml/cad/CADProductDef.h"

#include "xml/cad/CADInstanceGraph.h"
#include "xml/cad/CADOccurrence.h"

#include <tinyxml.h>

#include <exception>

namespace Kelo {
namespace XML {
namespace CAD {

CADProductDef::CADProductDef(CADDocument* document)
    : CADBase(document)
{
}

CADProductDef::~CADProductDef() = default;

void CADProductDef::read(const TiXmlElement* element)
{
    CADBase::read(element);
    for (const TiXmlNode* node = element->FirstChild(); node;) {
        const TiXmlNode* next = node->NextSibling();
        if (const TiXmlElement* child = node->ToElement()) {
            if (CADInstanceGraph* graph = createInstanceGraph(child)) {
                instanceGraphs.push_back(graph);
            } else if (createRepresentation(child) || createPart(child) || createMaterial(child)
                       || createProductView(child)) {
                // created and registered only
            } else if (CADOccurrence* occurrence = createOccurrence(child)) {
                addOccurrence(occurrence);
            }
        }
        releaseChild(element, node);
        node = next;
    }
}

unsigned int CADProductDef::getNumInstanceGraphs() const
{
    return static_cast<unsigned int>(instanceGraphs.size());
}

CADInstanceGraph* CADProductDef::getInstanceGraph(std::uint32_t index) const
{
    if (index >= instanceGraphs.size())
        throw std::exception();
    return instanceGraphs[index];
}

void CADProductDef::addOccurrence(CADOccurrence* occurrence)
{
    if (occurrence)
        occurrenceIds.push_back(occurrence->getId());
}

std::vector<CADOccurrence*> CADProductDef::findOccurrences(const std::vector<std::string>& instanceRefs) const
{
    if (occurrenceIndex.isBuilt())
        return occurrenceIndex.find(instanceRefs);
    if (!document)
        return {};
    return CADOccurrenceIndex::scan(*document, occurrenceIds, instanceRefs);
}

} // namespace CAD
} // namespace XML
} // namespace Kelo

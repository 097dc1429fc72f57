/*
 * Reads a product definition piece by piece from a stream and answers occurrence queries on it
 * afterwards. Instance graphs and product views go on reading from the same stream, while other
 * children arrive as complete elements, one at a time. Occurrence ids collect in one list, filled
 * by this reader and by parts through addOccurrence, and the lookups hand that list to the index.
 */
#include "xml/cad/CADProductDef.h"

#include "xml/cad/CADInstanceGraph.h"
#include "xml/cad/CADOccurrence.h"
#include "xml/cad/CADXmlStream.h"

#include <tinyxml.h>

#include <exception>

namespace Kelo {
namespace XML {
namespace CAD {

CADProductDef::CADProductDef(CADDocument* document) : CADBase(document) {}

CADProductDef::~CADProductDef() = default;

void CADProductDef::read(CADXmlStream& stream, const TiXmlElement* startTag) {
    readStartTag(startTag);
    for (;;) {
        const CADXmlStream::Step step = stream.next("InstanceGraph", "ProductView");
        if (step == CADXmlStream::Step::Closed) break;
        if (step == CADXmlStream::Step::Failed) throw std::exception();
        if (step == CADXmlStream::Step::Opened) {
            // A null graph means the opened element is the other name asked for, a ProductView;
            // that one is created but not listed here.
            if (CADInstanceGraph* graph = createInstanceGraph(stream, stream.opened))
                instanceGraphs.push_back(graph);
            else
                createProductView(stream, stream.opened);
            continue;
        }
        // The element belongs to the stream, which releases it once read, so nothing may hold on
        // to this pointer beyond the current pass.
        const TiXmlElement* child = stream.element.get();
        if (readUserData(child)) {
            // the user data
        } else if (createRepresentation(child) || createPart(child) || createMaterial(child)) {
            // created and registered only
        } else if (CADOccurrence* occurrence = createOccurrence(child)) {
            addOccurrence(occurrence);
        }
    }
    putUserDataFirst();
}

unsigned int CADProductDef::getNumInstanceGraphs() const {
    return static_cast<unsigned int>(instanceGraphs.size());
}

CADInstanceGraph* CADProductDef::getInstanceGraph(std::uint32_t index) const {
    // The index is unsigned, so this one test covers every bad value: with two graphs 2 throws,
    // with none 0 does.
    if (index >= instanceGraphs.size()) throw std::exception();
    return instanceGraphs[index];
}

void CADProductDef::addOccurrence(CADOccurrence* occurrence) {
    // Ids are appended in call order without a check for duplicates; null is ignored.
    if (occurrence) occurrenceIds.push_back(occurrence->getId());
}

std::vector<CADOccurrence*> CADProductDef::findOccurrences(const std::vector<std::string>& instanceRefs) const {
    return occurrenceIndex.lookUp(document, occurrenceIds, instanceRefs);
}

CADOccurrence* CADProductDef::findFirstOccurrence(CADOccurrenceIndex::PathKey pathKey,
                                                  const std::vector<std::string>& instanceRefs) const {
    return occurrenceIndex.lookUpFirst(document, occurrenceIds, pathKey, instanceRefs);
}

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

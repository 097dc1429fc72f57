/*
 * Offers each element below the root to the create functions in turn and lists the product views,
 * instances and parts that result.
 */
#include "xml/cad/CADRootElement.h"

#include "xml/cad/CADDataSet.h"
#include "xml/cad/CADInstance.h"
#include "xml/cad/CADPart.h"
#include "xml/cad/CADProductView.h"
#include "xml/cad/CADRevision.h"

#include <tinyxml.h>

namespace Kelo {
namespace XML {
namespace CAD {

CADRootElement::CADRootElement(CADDocument* document) : CADBase(document) {}

CADRootElement::~CADRootElement() = default;

bool CADRootElement::readChild(const TiXmlElement* child) {
    // The first function that accepts the element ends the chain, and its result is only tested
    // here, not listed.
    return createRevision(child) || createDataSet(child) || createExternalFile(child);
}

bool CADRootElement::readStructureChild(const TiXmlElement* child) {
    if (CADInstance* instance = createInstance(child)) {
        instances.push_back(instance);
        return true;
    }
    if (CADPart* part = createPart(child)) {
        parts.push_back(part);
        return true;
    }
    return false;
}

void CADRootElement::readProductView(CADXmlStream& stream, const TiXmlElement* startTag) {
    // A null result is not listed, so readers of the list meet no null view.
    if (CADProductView* view = createProductView(stream, startTag)) productViews.push_back(view);
}

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

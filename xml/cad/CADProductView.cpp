/*
 * Reads a product view from a stream and finds its root occurrences by instance path. The start
 * tag is handled before the children, because the number of roots it leaves decides whether child
 * occurrences join the root list. Both lookups pass that list to the index.
 */
#include "xml/cad/CADProductView.h"

#include "xml/cad/CADOccurrence.h"
#include "xml/cad/CADReference.h"
#include "xml/cad/CADXmlStream.h"

#include <tinyxml.h>

#include <string_view>

namespace Kelo {
namespace XML {
namespace CAD {

CADProductView::CADProductView(CADBase* parent) : CADBase(parent) {}

CADProductView::~CADProductView() = default;

void CADProductView::read(CADXmlStream& stream, const TiXmlElement* startTag) {
    readStartTag(startTag);
    // A view naming exactly one root keeps it; otherwise its Occurrence children are roots too.
    const bool singleRoot = rootRefs.size() == 1;
    while (const TiXmlElement* child = stream.nextChild()) {
        if (readUserData(child)) {
            // the user data
        } else if (CADOccurrence* occurrence = createOccurrence(child)) {
            // With the root "a" named and a child b, the list stays a; with "a c" named it becomes
            // a, c, b. With no root named every child joins, because singleRoot was fixed before
            // the loop and does not change when the first child is added.
            if (!singleRoot) rootRefs.push_back(occurrence->getId());
        }
    }
    putUserDataFirst();
}

void CADProductView::readAttributes(const TiXmlElement* element) {
    for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next()) {
        const std::string_view attributeName = attribute->NameTStr();
        if (attributeName == "rootRefs") {
            readReferenceList(attribute->ValueStr(), rootRefs);
            // Kept apart because rootRefs can still be replaced by another attribute or grow with
            // the children.
            readReferenceList(attribute->ValueStr(), namedRootRefs);
        } else if (attributeName == "primaryOccurrenceRef") {
            primaryOccurrenceRef = attribute->ValueStr();
        } else if (attributeName == "primaryOccurrenceView") {
            // Drops the roots gathered so far and takes the whole value as one reference, without
            // splitting at blanks; namedRootRefs is not touched.
            rootRefs.assign(1, attribute->ValueStr());
        } else if (attributeName == "state" && attribute->ValueStr() == "active") {
            active = true;
        }
    }
}

std::vector<CADOccurrence*> CADProductView::findOccurrences(const std::vector<std::string>& instanceRefs) const {
    return occurrenceIndex.lookUp(document, rootRefs, instanceRefs);
}

CADOccurrence* CADProductView::findFirstOccurrence(CADOccurrenceIndex::PathKey pathKey,
                                                   const std::vector<std::string>& instanceRefs) const {
    return occurrenceIndex.lookUpFirst(document, rootRefs, pathKey, instanceRefs);
}

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

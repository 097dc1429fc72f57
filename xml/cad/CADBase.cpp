/*
 * Builds, reads and destroys the tree of element objects. A child enters its parent's list on
 * construction and is deleted by that parent, in list order. Reading takes the start tag first, id
 * and name before the class's own attributes, and then the user data children; a derived class
 * adds its attributes through the virtual readAttributes.
 */
#include "xml/cad/CADBase.h"

#include "xml/cad/CADDocument.h"
#include "xml/cad/CADProductDef.h"
#include "xml/cad/CADUserData.h"

#include <tinyxml.h>

#include <algorithm>
#include <locale>
#include <sstream>
#include <cstring>
#include <string_view>

namespace Kelo {
namespace XML {
namespace CAD {

CADBase::CADBase(CADDocument* document) : document(document) {}

CADBase::CADBase(CADBase* parent) : parent(parent), document(parent ? parent->document : nullptr) {
    if (parent) parent->children.push_back(this);
}

CADBase::~CADBase() {
    // The parent empties its list before deleting its children, so a child still found last
    // in it is one whose construction failed part-way: take it out again.
    if (parent && !parent->children.empty() && parent->children.back() == this) parent->children.pop_back();

    // Each child's destructor looks into this list; with it emptied first, the child finds nothing
    // to remove and the loop runs over a vector that no child changes.
    std::vector<CADBase*> owned;
    owned.swap(children);
    for (CADBase* child : owned) delete child;
}

void CADBase::readBaseAttributes(const TiXmlElement* element) {
    bool haveId = false;
    bool haveName = false;
    // The first match of each name counts, and a missing attribute leaves its field as it was.
    for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute && !(haveId && haveName);
         attribute = attribute->Next()) {
        if (!haveId && std::string_view(attribute->NameTStr()) == "id") {
            id = attribute->ValueStr();
            haveId = true;
        } else if (!haveName && std::string_view(attribute->NameTStr()) == "name") {
            name = attribute->ValueStr();
            haveName = true;
        }
    }
}

void CADBase::read(const TiXmlElement* element) {
    readStartTag(element);
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
        readUserData(child);
}

void CADBase::readStartTag(const TiXmlElement* element) {
    readBaseAttributes(element);
    readAttributes(element);
}

bool CADBase::readUserData(const TiXmlElement* child) {
    CADUserData* data = createUserData(child);
    if (data) userData = data;
    return data != nullptr;
}

void CADBase::readAttributes(const TiXmlElement*) {}

void CADBase::putUserDataFirst() {
    if (!userData) return;
    // Both groups keep their inner order: children A, U1, B, U2 become U1, U2, A, B. The pointers
    // only move, so userData still names the same object.
    std::stable_partition(children.begin(), children.end(),
                          [](const CADBase* child) { return dynamic_cast<const CADUserData*>(child) != nullptr; });
}

CADProductDef* CADBase::getProductDef() const {
    const CADBase* top = this;
    while (top->parent) top = top->parent;
    return dynamic_cast<CADProductDef*>(const_cast<CADBase*>(top));
}

std::string CADBase::generatedId(const char* suffix) const {
    // The object's address in hexadecimal, as a stream writes a pointer.
    std::ostringstream unique;
    // Keeps the text independent of the global locale, which a new stream would otherwise take
    // over.
    unique.imbue(std::locale::classic());
    unique << static_cast<const void*>(this);
    const std::string uniqueText = unique.str();
    const std::size_t suffixLength = std::strlen(suffix);

    static const std::string noId;
    const std::string& parentId = parent ? parent->id : noId;
    // Charges the exact length of the id before that string is built: a parent id of 4, a suffix
    // of 5 and an address text of 14 characters charge 23.
    if (document) document->chargeGeneratedId(parentId.size() + suffixLength + uniqueText.size());
    return parentId + suffix + uniqueText;
}

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

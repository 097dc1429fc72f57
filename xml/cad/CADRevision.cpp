/*
 * Collects the data sets associated with a revision: read() walks the direct child elements and
 * appends one entry for each AssociatedDataSet, while the revision's own readAttributes() takes
 * nothing.
 */
#include "xml/cad/CADRevision.h"

#include <tinyxml.h>

#include <string_view>

namespace Kelo {
namespace XML {
namespace CAD {

CADRevision::CADRevision(CADBase* parent) : CADBase(parent) {}

CADRevision::~CADRevision() = default;

void CADRevision::read(const TiXmlElement* element) {
    CADBase::read(element);
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (child->ValueStr() != "AssociatedDataSet") continue;
        // A fresh entry for each child keeps values from carrying over between siblings; an absent
        // attribute leaves its string empty, and the entry is appended all the same.
        AssociatedDataSet associated;
        for (const TiXmlAttribute* attribute = child->FirstAttribute(); attribute; attribute = attribute->Next()) {
            const std::string_view attributeName = attribute->NameTStr();
            if (attributeName == "dataSetRef")
                associated.dataSetRef = attribute->ValueStr();
            else if (attributeName == "role")
                associated.role = attribute->ValueStr();
        }
        associatedDataSets.push_back(std::move(associated));
    }
}

void CADRevision::readAttributes(const TiXmlElement*) {}

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

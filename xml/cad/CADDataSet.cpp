/*
 * Reads data sets and external files, two elements that differ from the base only in their
 * attributes. Both read overrides hand over to the base, which calls back into the readAttributes
 * below through virtual dispatch and then takes the user data children.
 */
#include "xml/cad/CADDataSet.h"

#include "xml/cad/CADReference.h"

#include <tinyxml.h>

#include <string_view>

namespace Kelo {
namespace XML {
namespace CAD {

CADDataSet::CADDataSet(CADBase* parent) : CADBase(parent) {}

CADDataSet::~CADDataSet() = default;

void CADDataSet::read(const TiXmlElement* element) {
    CADBase::read(element);
}

// Without a "memberRefs" attribute the list stays empty.
void CADDataSet::readAttributes(const TiXmlElement* element) {
    for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next()) {
        if (std::string_view(attribute->NameTStr()) == "memberRefs")
            readReferenceList(attribute->ValueStr(), memberRefs);
    }
}

CADExternalFile::CADExternalFile(CADBase* parent) : CADBase(parent) {}

CADExternalFile::~CADExternalFile() = default;

void CADExternalFile::read(const TiXmlElement* element) {
    CADBase::read(element);
}

// Attributes with other names are passed over; a missing location or format leaves its string
// empty, so callers can't tell it from an empty attribute.
void CADExternalFile::readAttributes(const TiXmlElement* element) {
    for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next()) {
        const std::string_view attributeName = attribute->NameTStr();
        if (attributeName == "locationRef")
            locationRef = attribute->ValueStr();
        else if (attributeName == "format")
            format = attribute->ValueStr();
    }
}

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

/*
 * Reads user attributes as a tree of four levels: user data holds values, a value may refer to a
 * list, and a list holds items with text. Each read() runs the base class's read first, then walks
 * the direct children and hands the elements to the create function for the next level down. Data
 * and lists keep pointers to what was created, whereas a value keeps just the id of its list.
 */
#include "xml/cad/CADUserData.h"

#include <tinyxml.h>

#include <string_view>

namespace Kelo {
namespace XML {
namespace CAD {

namespace {

struct UserValueTypeWord {
    const char* word;
    CADUserValue::UserValueType type;
};

const UserValueTypeWord userValueTypeWords[] = {
    {"int", CADUserValue::Int},       {"ints", CADUserValue::Ints},           {"real", CADUserValue::Real},
    {"reals", CADUserValue::Reals},   {"boolean", CADUserValue::Boolean},     {"booleans", CADUserValue::Booleans},
    {"string", CADUserValue::String}, {"reference", CADUserValue::Reference}, {"enum", CADUserValue::Enum},
    {"list", CADUserValue::List},     {"dateTime", CADUserValue::DateTime},
};

}  // namespace

// UserData

CADUserData::CADUserData(CADBase* parent) : CADBase(parent) {}

CADUserData::~CADUserData() = default;

void CADUserData::read(const TiXmlElement* element) {
    CADBase::read(element);
    for (const TiXmlNode* node = element->FirstChild(); node; node = node->NextSibling()) {
        if (const TiXmlElement* child = node->ToElement()) {
            // Null means the child is no user value; it is skipped, so the list holds no null.
            if (CADUserValue* value = createUserValue(child)) values.push_back(value);
        }
    }
}

// UserValue

CADUserValue::CADUserValue(CADBase* parent) : CADBase(parent) {}

CADUserValue::~CADUserValue() = default;

void CADUserValue::read(const TiXmlElement* element) {
    CADBase::read(element);
    for (const TiXmlNode* node = element->FirstChild(); node; node = node->NextSibling()) {
        if (const TiXmlElement* child = node->ToElement()) {
            // With two lists the second id overwrites the first; without a list the reference
            // stays as it was, empty by default.
            if (CADUserList* list = createUserList(child)) listRef = list->getId();
        }
    }
}

void CADUserValue::readAttributes(const TiXmlElement* element) {
    for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next()) {
        const std::string_view attributeName = attribute->NameTStr();
        const std::string& text = attribute->ValueStr();
        if (attributeName == "type") {
            // The comparison is exact: "ints" gives Ints, while "Ints" matches no word and leaves
            // the type unchanged, which is String by default.
            for (const UserValueTypeWord& entry : userValueTypeWords) {
                if (text == entry.word) type = entry.type;
            }
        } else if (attributeName == "value") {
            // The value stays text whatever the type says, so the order of the two attributes does
            // not matter: type "int" with value "12" stores the string "12".
            value = text;
        } else if (attributeName == "format") {
            format = text;
        } else if (attributeName == "title") {
            name = text;
        }
    }
}

// UserList

CADUserList::CADUserList(CADBase* parent) : CADBase(parent) {}

CADUserList::~CADUserList() = default;

void CADUserList::read(const TiXmlElement* element) {
    CADBase::read(element);
    for (const TiXmlNode* node = element->FirstChild(); node; node = node->NextSibling()) {
        if (const TiXmlElement* child = node->ToElement()) {
            if (CADUserListItem* item = createUserListItem(child)) items.push_back(item);
        }
    }
}

// Item

CADUserListItem::CADUserListItem(CADBase* parent) : CADBase(parent) {}

CADUserListItem::~CADUserListItem() = default;

// The text "ab", a comment and then "cd" leave "cd"; an element without text leaves the string
// empty.
void CADUserListItem::read(const TiXmlElement* element) {
    CADBase::read(element);
    // A later text piece replaces an earlier one.
    for (const TiXmlNode* node = element->FirstChild(); node; node = node->NextSibling()) {
        if (const TiXmlText* piece = node->ToText()) text = piece->ValueStr();
    }
}

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

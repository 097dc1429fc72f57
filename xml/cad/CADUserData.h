#pragma once

#include "xml/cad/CADBase.h"

#include <string>
#include <vector>

namespace Kelo {
namespace XML {
namespace CAD {

/// A "UserData": the user values attached to the element above it.
class CADUserData : public CADBase {
public:
    explicit CADUserData(CADBase* parent);
    ~CADUserData() override;

    void read(const TiXmlElement* element) override;

    /// The "UserValue" children, in document order.
    const std::vector<CADUserValue*>& getValues() const { return values; }

private:
    std::vector<CADUserValue*> values;
};

/// A "UserValue": one typed user attribute; its title is the element's name.
class CADUserValue : public CADBase {
public:
    /// The "type" attribute words are "int", "ints", "real", "reals", "boolean", "booleans",
    /// "string", "reference", "enum", "list" and "dateTime", matched exactly.
    enum UserValueType : int {
        Int = 0,
        Ints = 1,
        Real = 2,
        Reals = 3,
        Boolean = 4,
        Booleans = 5,
        String = 6,
        Reference = 7,
        Enum = 8,
        List = 9,
        DateTime = 10
    };

    explicit CADUserValue(CADBase* parent);
    ~CADUserValue() override;

    /// The last "UserList" child's id becomes the list reference.
    void read(const TiXmlElement* element) override;
    /// "title" replaces the name whatever the order of the two attributes.
    void readAttributes(const TiXmlElement* element) override;

    UserValueType getType() const { return type; }
    const std::string& getValue() const { return value; }
    const std::string& getFormat() const { return format; }
    const std::string& getListRef() const { return listRef; }

private:
    UserValueType type = String;
    std::string value;
    std::string format;
    std::string listRef;
};

using UserValueType = CADUserValue::UserValueType;

/// A "UserList": the items of a list-valued user value.
class CADUserList : public CADBase {
public:
    explicit CADUserList(CADBase* parent);
    ~CADUserList() override;

    void read(const TiXmlElement* element) override;

    /// The "Item" children, in document order.
    const std::vector<CADUserListItem*>& getItems() const { return items; }

private:
    std::vector<CADUserListItem*> items;
};

/// An "Item" of a user list: its text is the last text piece of the element.
class CADUserListItem : public CADBase {
public:
    explicit CADUserListItem(CADBase* parent);
    ~CADUserListItem() override;

    void read(const TiXmlElement* element) override;

    const std::string& getText() const { return text; }

private:
    std::string text;
};

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

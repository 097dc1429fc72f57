#pragma once
#include "platform/osg/FieldContainer.h"

#include <string>

namespace osg {

class Name;
using NamePtr = FCPtr<Name>;

/// A node's name as an attachment of its own: counted, and shared by every node (and material)
/// given the same object, so a name placed many times is stored once. Its text never changes;
/// a node that is renamed takes another name object.
class OSG_API Name : public FieldContainer {
public:
    static NamePtr create(std::string text);
    static const FieldContainerType& getClassType();
    const FieldContainerType& getType() const override { return getClassType(); }

    const std::string& getText() const { return text; }

private:
    explicit Name(std::string text) : text(std::move(text)) {}

    const std::string text;
};

}  // namespace osg

/*
 * Creates counted name objects and registers their type as a direct child of FieldContainer.
 */
#include "platform/osg/Name.h"

namespace osg {

NamePtr Name::create(std::string text) {
    return NamePtr(new Name(std::move(text)));
}

const FieldContainerType& Name::getClassType() {
    static const FieldContainerType type("Name", &FieldContainer::getClassType());
    return type;
}

}  // namespace osg

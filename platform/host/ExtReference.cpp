/*
 * A core that keeps just a file path: the setter runs the edit check first, while a deep copy
 * fills its fresh object directly.
 */
#include "platform/host/ExtReference.h"

namespace osg {

ExtReferencePtr ExtReference::create() {
    return ExtReferencePtr(new ExtReference);
}

const FieldContainerType& ExtReference::getClassType() {
    static const FieldContainerType type("ExtReference", &NodeCore::getClassType());
    return type;
}

void ExtReference::setFilePath(const std::string& path) {
    checkEditing();
    filePath = path;
}

FieldContainerPtr ExtReference::deepCopy(CloneContext&) const {
    ExtReferencePtr copy = create();
    copy->filePath = filePath;
    return copy;
}

}  // namespace osg

#pragma once
#include "platform/osg/FieldContainer.h"

namespace PlmxmlHost {

/// The container as a T when its registered type is T or derives from it; null otherwise.
template <class T>
const T* as(const osg::FieldContainer* container) {
    return container && container->getType().isDerivedFrom(T::getClassType()) ? static_cast<const T*>(container)
                                                                              : nullptr;
}

}  // namespace PlmxmlHost

#pragma once
// Symbols of the scene graph library stay visible to a plug-in built with hidden visibility.
#define OSG_API __attribute__((visibility("default")))

#include <cstdint>

namespace osg {
using UInt32 = std::uint32_t;
using Real32 = float;
using BitVector = std::uint64_t;
}  // namespace osg

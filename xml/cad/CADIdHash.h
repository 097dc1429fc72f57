#pragma once

#include <cstdint>
#include <string_view>

namespace Kelo {
namespace XML {
namespace CAD {

/// The hash the id registries file ids by: a keyed hash (SipHash-1-3) under a key drawn once per
/// process, so that a file cannot choose ids that all land together and make loading slow.
std::uint64_t idHash(std::string_view id);

} // namespace CAD
} // namespace XML
} // namespace Kelo

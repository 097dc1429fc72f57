#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Kelo {
namespace XML {
namespace CAD {

/// The hash the id registries file ids by: a keyed hash (SipHash-1-3) under a key drawn once per
/// process, so that a file cannot choose ids that all land together and make loading slow.
std::uint64_t idHash(std::string_view id);

/// The keyed hash as the hash function of a standard container keyed by ids or reference texts.
struct CADIdHasher {
    std::size_t operator()(std::string_view id) const noexcept { return static_cast<std::size_t>(idHash(id)); }
};

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

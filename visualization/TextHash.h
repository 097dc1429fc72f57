#pragma once
#include "xml/cad/CADIdHash.h"

#include <cstddef>
#include <string_view>

namespace Kelo {
namespace Visualization {

/// Hashes a text of the file (a reference, a name) with the document's keyed hash, so that a file
/// cannot choose texts that all land together in a table and make the import slow.
struct TextHash {
    std::size_t operator()(std::string_view text) const { return static_cast<std::size_t>(XML::CAD::idHash(text)); }
};

}  // namespace Visualization
}  // namespace Kelo

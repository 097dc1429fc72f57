#pragma once
// Internal to the stand-in host: reading a geometry file's text and checking it before parsing.
#include <cstddef>
#include <string>

namespace znHostState {

/// Limits on what the loader accepts, so no file can exhaust the stack or the memory.
struct VrmlLimits {
    std::size_t maxTextBytes = std::size_t(512) << 20;  ///< after decompression
    int maxNesting = 256;                                ///< open braces and brackets at once
    long maxExpandedNodes = 2000000;                     ///< nodes once prototypes and shared uses are expanded
};

/// The file's text, gzip-compressed or plain; false with `why` set when it cannot be read.
bool readGeometryText(const std::string& path, const VrmlLimits& limits, std::string& text, std::string& why);

/// Checks VRML text before the parser sees it: a VRML 1.0 or 2.0 header, nesting within bounds
/// (prototype expansion included), no node that uses itself, no recursive prototype, and no
/// reference to another file that the parser would read on its own. False with `why` set.
bool checkVrmlText(const std::string& text, const VrmlLimits& limits, std::string& why);

}  // namespace znHostState

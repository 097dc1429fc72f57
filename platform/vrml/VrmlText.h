#pragma once
// Internal to the stand-in host: reading a geometry file's text and checking it before parsing.
#include <cstddef>
#include <set>
#include <string>

namespace znHostState {

/// Limits on what the loader accepts, so no file can exhaust the stack or the memory.
struct VrmlLimits {
    std::size_t maxTextBytes = std::size_t(512) << 20;  ///< after decompression
    int maxNesting = 256;                               ///< open braces and brackets at once
    /// Nodes once prototypes (every definition, used or not) and shared uses are expanded, a
    /// node copied into a prototype's instance counting four times (its cost in time). The
    /// parser spends up to about 3 KB on a node (a group's caches) and about 4 µs on a node it
    /// copies, so a file's parse stays under about 1 GB and a second or so.
    long maxExpandedNodes = 300000;
};

/// The file's text, gzip-compressed or plain; false with `why` set when it cannot be read.
bool readGeometryText(const std::string& path, const VrmlLimits& limits, std::string& text, std::string& why);

/// Checks VRML text before the parser sees it: a VRML 1.0 or 2.0 header, matched brackets,
/// nesting and size within bounds with every prototype definition expanded (used or not, since
/// the parser builds each body as it reads it), no node that uses itself, no prototype that
/// instantiates itself, and no reference to another file that the parser would read on its own.
/// False with `why` set. `nodeTypes`, when given, receives every node type the text uses that is
/// not one of its own prototypes.
bool checkVrmlText(const std::string& text, const VrmlLimits& limits, std::string& why,
                   std::set<std::string>* nodeTypes = nullptr);

}  // namespace znHostState

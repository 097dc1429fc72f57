#pragma once
// Internal to the stand-in host: a JT file read by platform/jt, turned into scene-graph nodes.
#include "platform/osg/Node.h"

#include <cstdint>
#include <string>

namespace jt {
struct Model;
}

namespace znHostState {

/// Reads the JT file at `path` (with the part files its partitions name) into one subtree whose
/// root is named `rootName`; null with `why` set when the file is refused or unreadable, or when
/// its shapes take more than `maxBytes`. What the reader left out is logged, a line each.
osg::NodePtr readJtFile(const std::string& path, const std::string& rootName, std::string& why,
                        std::uint64_t maxBytes = UINT64_MAX);

/// The nodes of a read JT model: a node per model node, Transform cores for matrices, Geometry
/// cores with their materials for shapes (their triangles and line segments); a mesh used again is
/// a copy sharing its arrays.
osg::NodePtr jtModelToNodes(const jt::Model& model, const std::string& rootName);

}  // namespace znHostState

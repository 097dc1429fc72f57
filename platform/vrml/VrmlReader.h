#pragma once
// Internal to the stand-in host: VRML text (1.0 or 97) to scene-graph nodes.
#include "platform/osg/Node.h"

#include <string>

namespace znHostState {

/// Reads the VRML file at `path` (plain or gzip-compressed) into one subtree whose root is named
/// `rootName`; null with `why` set when the file is refused or unreadable.
osg::NodePtr readVrmlFile(const std::string& path, const std::string& rootName, std::string& why);

}  // namespace znHostState

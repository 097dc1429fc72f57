#pragma once
// Internal to the stand-in host: VRML text (1.0 or 97) to scene-graph nodes.
#include "platform/osg/Node.h"

#include <string>

namespace znHostState {

/// Reads VRML text into one subtree; null with `why` set when the text is refused or unreadable.
osg::NodePtr readVrml(const std::string& text, std::string& why);

}  // namespace znHostState

#pragma once
#include "platform/osg/Name.h"
#include "platform/osg/Node.h"
#include "visualization/TextHash.h"

#include <string>
#include <string_view>
#include <unordered_map>

namespace Kelo {
namespace Visualization {

/// The names of one import: one name object per distinct text, shared by every node and material
/// that carries the text, so a name placed a million times is stored once whatever its length.
class NameTable {
public:
    /// The name object for `text`, made at its first use.
    osg::NamePtr get(const std::string& text);
    /// Names the node with the shared object for `text`.
    void setName(const osg::NodePtr& node, const std::string& text) { osg::setName(node, get(text)); }

private:
    /// Keyed by the name object's own text.
    std::unordered_map<std::string_view, osg::NamePtr, TextHash> names;
};

}  // namespace Visualization
}  // namespace Kelo

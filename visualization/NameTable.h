#pragma once
#include "platform/osg/Name.h"
#include "platform/osg/Node.h"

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
    const osg::NamePtr& get(const std::string& text);
    /// Names the node with the shared object for `text`.
    void setName(const osg::NodePtr& node, const std::string& text) { osg::setName(node, get(text)); }

private:
    /// Keyed by the text each name object holds, which never changes or moves.
    std::unordered_map<std::string_view, osg::NamePtr> byText;
};

}  // namespace Visualization
}  // namespace Kelo

#pragma once
#include "platform/osg/Name.h"
#include "platform/osg/Node.h"

#include <cstddef>
#include <string>
#include <vector>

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
    /// Open addressing, at most half full, its size a power of two: a lookup touches one slot and
    /// the name object it finds, which a walk placing hundreds of thousands of nodes notices. The
    /// texts are hashed with the document's keyed hash, which a file cannot aim at one slot.
    struct Slot {
        std::size_t hash = 0;
        std::size_t name = 0;  ///< 1 + the position in `names`; 0 for an empty slot
    };
    void grow();

    std::vector<Slot> table;
    std::vector<osg::NamePtr> names;
};

}  // namespace Visualization
}  // namespace Kelo

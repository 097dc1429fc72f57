#pragma once
#include "platform/osg/Name.h"
#include "platform/osg/Node.h"
#include "xml/cad/CADIdTable.h"

#include <string>
#include <vector>

namespace Kelo {
namespace Visualization {

/// The names of one import: one name object per distinct text, shared by every node and material
/// that carries the text, so a name placed a million times is stored once whatever its length.
/// The texts are found through the document's id table, under its keyed hash.
class NameTable {
public:
    /// The name object for `text`, made at its first use.
    const osg::NamePtr& get(const std::string& text);
    /// Names the node with the shared object for `text`.
    void setName(const osg::NodePtr& node, const std::string& text) { osg::setName(node, get(text)); }

private:
    XML::CAD::CADIdTable table;
    std::vector<osg::NamePtr> names;
};

}  // namespace Visualization
}  // namespace Kelo

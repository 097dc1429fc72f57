#pragma once
#include "platform/osg/Node.h"
#include "tools/ObjectNumbering.h"

#include <cstddef>
#include <set>
#include <utility>
#include <vector>
#include <ostream>

namespace PlmxmlHost {

/// Counts over imported subtrees, for the closing summary.
struct SceneStats {
    std::size_t nodes = 0;
    /// Nodes with an ExtReference core and something below them: one per geometry file read or copied.
    std::size_t geometryReferences = 0;
    /// Distinct material objects of material groups and geometry: every placement of a file holds
    /// copies of its own.
    ObjectNumbering materials;
    /// Their distinct values: kind, colours, shininess and transparency, names aside.
    std::set<std::pair<const void*, std::vector<float>>> materialValues;
};

/// Adds the nodes and materials of the subtree below `root` to `stats`; linear, without recursion.
void collectSceneStats(const osg::NodePtr& root, SceneStats& stats);

/// Writes the subtree as an indented tree, one line per node: its name, its core kind and the
/// values that matter (a transform's translation, a material's name and diffuse colour, an
/// external reference's path, a geometry's triangle count and line count where it has lines),
/// with shared cores marked by number.
/// Depth first without recursion; the indentation stops growing at a depth of 32.
void writeSceneText(std::ostream& out, const osg::NodePtr& root, ObjectNumbering& sharedCores);

}  // namespace PlmxmlHost

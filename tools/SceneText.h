#pragma once
#include "platform/osg/Node.h"
#include "tools/ObjectNumbering.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <unordered_set>

namespace PlmxmlHost {

/// What tells two materials apart for the summary: their kind and, for simple materials, the
/// bits of their colours, shininess and transparency (names aside; zero of either sign alike).
struct MaterialValue {
    const void* type = nullptr;
    std::array<std::uint32_t, 14> bits{};
    bool operator==(const MaterialValue& other) const { return type == other.type && bits == other.bits; }
};
struct MaterialValueHash {
    std::size_t operator()(const MaterialValue& value) const;
};

/// Counts over imported subtrees, for the closing summary.
struct SceneStats {
    std::size_t nodes = 0;
    /// Nodes with an ExtReference core and something below them: one per geometry file read or copied.
    std::size_t geometryReferences = 0;
    /// Distinct material objects of material groups and geometry: every placement of a file holds
    /// copies of its own.
    ObjectNumbering materials;
    /// Their distinct values: kind, colours, shininess and transparency, names aside.
    std::unordered_set<MaterialValue, MaterialValueHash> materialValues;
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

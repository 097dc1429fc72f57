#pragma once
#include "platform/osg/Node.h"

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace PlmxmlHost {

/// What the node an entry of the product structure stands for carries into the file as its
/// "extras": the entry's id, the part's or revision's name, the file its geometry comes from and
/// its user values.
struct EntryExtras {
    unsigned int entry = 0;
    std::string name;  ///< "" for none: then it is left out
    std::string file;  ///< "" for none: then it is left out
    /// (title, value) pairs, a later title replacing an earlier equal one
    std::vector<std::pair<std::string, std::string>> userValues;
};

/// The extras of the nodes that entries stand for.
using NodeExtras = std::unordered_map<const osg::Node*, EntryExtras>;

/// What an export wrote.
struct GltfCounts {
    std::size_t nodes = 0;  ///< the scene's shown nodes (the unit root not counted)
    std::size_t meshes = 0;
    std::size_t materials = 0;
    std::size_t triangles = 0;  ///< over every node that shows a mesh
    std::size_t lines = 0;      ///< line segments, counted the same way
};

/// Writes the nodes shown below `root` (inactive ones left out with their subtrees) as glTF 2.0
/// to `path`: binary when it ends in ".glb", else JSON with the data in a ".bin" file of the
/// same name beside it. One glTF node per scene node with its name and its transform's matrix;
/// one mesh per distinct geometry arrays and material, shared by every node that shows them, with
/// a primitive for its triangles and one for its line segments;
/// one material per distinct material value. A root node turns the scene's millimetres with Z up
/// into glTF's metres with Y up. Every file appears whole or not at all (AtomicFile): false with
/// `error` set, and whatever was at `path` (and its ".bin") left as it was, when one cannot be
/// written.
bool writeGltf(const osg::NodePtr& root, const NodeExtras& extras, const std::string& path, GltfCounts& counts,
               std::string& error);

/// The same scene as one binary glTF file in memory, for a page that embeds it, with the nodes
/// that are not active as well (and everything below them), each marked `"active": false` in its
/// extras, so that a viewer can show them on request. False with `error` set when the
/// serialisation refused the model.
bool gltfBinaryWithInactive(const osg::NodePtr& root, const NodeExtras& extras, std::string& bytes,
                            GltfCounts& counts, std::string& error);

}  // namespace PlmxmlHost

#pragma once
// Internal to the stand-in host: a JT file read by platform/jt, turned into scene-graph nodes.
#include "platform/osg/Node.h"
#include "platform/osg/Vector.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jt {
struct Model;
struct ReadOptions;
struct ReadResult;
}  // namespace jt

namespace znHostState {

/// Reads the JT file at `path` (with the part files its partitions name) into one subtree whose
/// root is named `rootName`; null with `why` set when the file is refused or unreadable, or when
/// its shapes take more than `maxBytes`. What the reader left out is logged, a line each.
osg::NodePtr readJtFile(const std::string& path, const std::string& rootName, std::string& why,
                        std::uint64_t maxBytes = UINT64_MAX);

/// The arrays of one read mesh in the scene graph's value types, ready to be moved into a
/// Geometry core; plain values, so they may be made on any thread.
struct JtMeshArrays {
    std::vector<osg::Pnt3f> positions;
    std::vector<osg::Vec3f> normals;
    std::vector<osg::UInt32> indices;
    std::vector<osg::UInt32> lines;
};

/// Moves the model's meshes into arrays, one per mesh in its order; the model keeps its meshes,
/// empty.
std::vector<JtMeshArrays> takeJtMeshArrays(jt::Model& model);

/// The options a JT file is read with when its shapes may take at most `maxBytes`.
jt::ReadOptions jtReadOptions(std::uint64_t maxBytes);

/// What a read of `path` gave, as readJtFile answers it: the notes logged and the nodes made with
/// the arrays taken from its model, or null with `why` set.
osg::NodePtr jtReadToNodes(const jt::ReadResult& result, std::vector<JtMeshArrays> arrays, const std::string& path,
                           const std::string& rootName, std::string& why);

/// The nodes of a read JT model: a node per model node, Transform cores for matrices, Geometry
/// cores with their materials for shapes (their triangles and line segments); a mesh used again is
/// a copy sharing its arrays. The meshes' arrays are `arrays` when given (takeJtMeshArrays of the
/// model), else copies of the model's own.
osg::NodePtr jtModelToNodes(const jt::Model& model, const std::string& rootName,
                            std::vector<JtMeshArrays> arrays = std::vector<JtMeshArrays>());

}  // namespace znHostState

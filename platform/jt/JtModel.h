#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace jt {

/// Indexed triangles in millimetres: three floats per position and per normal (one normal per
/// position), three indices per triangle; and line segments (a polyline set's), two indices
/// each into the same positions. A mesh of lines alone may have no normals.
struct Mesh {
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<std::uint32_t> indices;
    std::vector<std::uint32_t> lines;

    std::size_t vertexCount() const { return positions.size() / 3; }
    std::size_t triangleCount() const { return indices.size() / 3; }
    std::size_t lineCount() const { return lines.size() / 2; }
    bool empty() const { return indices.empty() && lines.empty(); }
    /// The bytes its arrays hold: what a read counts against its bound on mesh bytes.
    std::uint64_t byteCount() const {
        return 4 * std::uint64_t(positions.size() + normals.size() + indices.size() + lines.size());
    }
};

/// The colours of a JT material attribute (RGB, 0 to 1), its shininess and transparency.
struct Material {
    float ambient[3] = {0.2f, 0.2f, 0.2f};
    float diffuse[3] = {0.8f, 0.8f, 0.8f};
    float specular[3] = {0.f, 0.f, 0.f};
    float emission[3] = {0.f, 0.f, 0.f};
    float shininess = 0.f;
    float transparency = 0.f;
};

/// One node of the result tree: an optional name and matrix, children, and for a shape the mesh
/// and material it shows. `matrix` is row-major with row vectors (p' = p M), translation in
/// elements 12 to 14, already in millimetres.
struct Node {
    std::string name;
    bool hasMatrix = false;
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<std::uint32_t> children;
    int mesh = -1;
    int material = -1;
};

/// What a JT file reads into: node 0 is the root; meshes and materials are shared by index, so a
/// shape used at several places is held once.
struct Model {
    std::vector<Node> nodes;
    std::vector<Mesh> meshes;
    std::vector<Material> materials;

    std::size_t triangleCount() const;
    /// The bytes of all its meshes, each counted once.
    std::uint64_t meshByteCount() const {
        std::uint64_t bytes = 0;
        for (const Mesh& mesh : meshes) bytes += mesh.byteCount();
        return bytes;
    }
};

}  // namespace jt

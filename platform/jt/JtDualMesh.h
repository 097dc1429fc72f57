#pragma once
#include "platform/jt/JtTopoMesh.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jt {

/// The triangles of a decoded mesh topology, three corners each: the topological vertex of the
/// corner (a position) and its vertex record (a normal), -1 where the vertex has no records.
struct MeshCorners {
    std::vector<std::int32_t> vertices;
    std::vector<std::int32_t> records;
    std::size_t vertexCount = 0;  ///< topological vertices the topology made
    std::size_t recordCount = 0;  ///< vertex records its attribute masks handed out

    std::size_t triangleCount() const { return vertices.size() / 3; }
};

/// Rebuilds the mesh from its dual (the polygon mesh topology coder of JT 9.5 and 10.x): one
/// connected component after another, a seed polygon's faces activated, then the active face
/// with the fewest empty slots among the last 16 of the queue completed, until the queue is
/// empty; a degree of 0 joins a face already in the queue (a split). Polygons of group -1 are
/// holes and are dropped, the others become triangles in the order of their corners (a fan for
/// more than three). A corner's record is the one its face's attribute mask gives the corner's
/// slot, the last one for slots before the first set bit. False with `why` set when the streams
/// do not fit together: a stream runs out or is left over, a split offset or position lies
/// outside the queue or face, a degree or valence is out of range, or the work would grow
/// beyond a bound set by the streams' lengths.
bool decodeDualMesh(const MeshTopologyStreams& streams, MeshCorners& out, ReadError& why);

}  // namespace jt

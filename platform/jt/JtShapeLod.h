#pragma once
#include "platform/jt/JtByteReader.h"
#include "platform/jt/JtModel.h"
#include "platform/jt/JtTypes.h"

#include <string>

namespace jt {

/// Reads the element of a shape LOD segment. A Tri-Strip Set Shape LOD element becomes indexed
/// triangles in the file's units: in 8.x its strips are cut into triangles of alternating
/// winding, in 9.x and 10.x its topologically compressed mesh is decoded (a vertex for each
/// vertex record used); triangles with a repeated corner are dropped, and normals come from the
/// file when it has one per vertex, else from the faces. A Polyline Set Shape LOD element of
/// 8.x becomes line segments. Other shape kinds give an empty mesh. `version` says which
/// layout the element has. False with `why` set when the element is cut short or its counts or
/// indices do not fit together.
/// `maxVertices` bounds the vertices a shape may declare, before they are decoded.
bool readShapeLod(ByteReader in, Mesh& mesh, ReadError& why, const FileVersion& version = FileVersion(),
                  std::size_t maxVertices = SIZE_MAX);

/// Indexed triangles from strips: `strips` holds the start of each strip and, last, the end;
/// `vertexIndex` maps each strip vertex to a position. False when the strips or indices do not
/// fit `vertexIndex` or `positionCount`.
bool triangulateStrips(const std::vector<std::int32_t>& strips, const std::vector<std::int32_t>& vertexIndex,
                       std::size_t positionCount, std::vector<std::uint32_t>& triangles);

/// Line segments from polylines: `starts` holds the start of each polyline and, last, the end;
/// each two consecutive vertices of a polyline become a segment, a repeated vertex none. False
/// when the starts or indices do not fit `vertexIndex` or `positionCount`.
bool joinPolylines(const std::vector<std::int32_t>& starts, const std::vector<std::int32_t>& vertexIndex,
                   std::size_t positionCount, std::vector<std::uint32_t>& segments);

/// Per-position normals: the sum of the normals of the triangles meeting there, normalised.
void computeNormals(Mesh& mesh);

}  // namespace jt

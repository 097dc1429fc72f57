#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/jt/JtByteReader.h"

namespace jt {

/// How vertex attributes are bound (8.1.3): 0 none, 1 per vertex, 2 per facet, 3 per primitive.
struct VertexBindings {
    std::uint8_t normal = 0;
    std::uint8_t textureCoord = 0;
    std::uint8_t color = 0;
};

/// The unique vertex records of Lossy Quantized Raw Vertex Data and the indices that expand them.
struct QuantizedVertexData {
    std::vector<float> positions;       ///< x, y, z per unique vertex
    std::vector<float> normals;         ///< x, y, z per unique normal; empty when none are bound
    std::vector<std::int32_t> indices;  ///< Vertex Data Indices, one per vertex of the primitives
};

/// Reads Lossy Quantized Raw Vertex Data (8.1.3.3): the Quantized Vertex Coord Array, the
/// Quantized Vertex Normal Array when normals are bound, texture coordinates and colours when
/// bound (read past so the stream stays aligned, not kept), and the Vertex Data Indices.
/// Positions are dequantized, normals Deering-decoded. Answers false, with `out` empty and the
/// reader failed, for truncated or inconsistent data: code arrays whose length is not the count
/// announced, per-vertex normals not one per vertex, an index outside the unique vertices.
/// `maxVertices` bounds the unique vertices before anything is decoded: a quantizer of codes that
/// take no bits could otherwise announce millions from a few bytes.
bool readQuantizedVertexData(ByteReader& in, const VertexBindings& bindings, QuantizedVertexData& out,
                             std::size_t maxVertices = SIZE_MAX);

}  // namespace jt

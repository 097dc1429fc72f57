#pragma once
#include "platform/jt/JtByteReader.h"
#include "platform/jt/JtInt32Packet.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jt {

/// The vertex bindings of a JT 9.5 or 10.x shape (a U64 bit field), the bits this reader uses.
namespace binding {
constexpr std::uint64_t coordinates = 0x7;  ///< 2, 3 or 4 components
constexpr std::uint64_t normal = 0x8;
}  // namespace binding

/// Topologically Compressed Vertex Records as read: a position per topological vertex and, when
/// normals are bound, a normal per vertex record, in the file's units. Colours, texture
/// coordinates and flags, which follow, are not read.
struct TopoVertexRecords {
    std::uint64_t bindings = 0;
    std::size_t vertexCount = 0;  ///< topological vertices
    std::size_t recordCount = 0;  ///< vertex records (the Number of Vertex Attributes)
    std::vector<float> positions;
    std::vector<float> normals;
};

/// Reads a Compressed Vertex Coordinate Array of three-component positions, lossless or quantized,
/// of `expected` vertices (any number up to `maxVertices` for SIZE_MAX), with the packets of `generation`. False with
/// `why` set when it is cut short, will not decode, or holds another number of vertices.
bool readCoordinateArray(ByteReader& in, PacketGeneration generation, std::size_t expected, std::size_t maxVertices,
                         std::vector<float>& positions, ReadError& why);

/// Reads the vertex bindings, quantization parameters and counts, then the Compressed Vertex
/// Coordinate Array and the Compressed Vertex Normal Array: lossless as exponent and mantissa
/// packets (second packet generation) or as raw bits (third), or quantized (uniform
/// quantizers for positions, Deering codes for normals: four packets in the second generation,
/// one of packed codes in the third). `generation` is the one of the file's mesh data. False with
/// `why` set when the data is cut short, a packet will not decode, or an array does not hold
/// one value per vertex or record.
/// `maxVertices` bounds the vertices and the records before any is decoded.
bool readTopoVertexRecords(ByteReader& in, PacketGeneration generation, TopoVertexRecords& out, ReadError& why,
                           std::size_t maxVertices = SIZE_MAX);

}  // namespace jt

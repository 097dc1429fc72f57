#include "platform/jt/JtTopoVertexRecords.h"

#include "platform/jt/JtDeeringNormal.h"
#include "platform/jt/JtQuantizer.h"

#include <algorithm>
#include <cstring>

namespace jt {
namespace {

/// A packet of exactly `count` values.
bool readValues(ByteReader& in, Predictor predictor, PacketGeneration generation, std::size_t count,
                std::vector<std::int32_t>& values) {
    return readInt32Packet(in, predictor, values, count, generation) && values.size() == count;
}

float floatOf(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

/// A count field of an array: not negative, and no more than one packet holds.
bool readCount(ByteReader& in, std::size_t& count) {
    const std::int32_t value = in.i32();
    if (!in.ok() || value < 0 || std::uint64_t(value) > kMaxPacketValues) return false;
    count = std::size_t(value);
    return true;
}

/// Lossless components: the float bits as exponent and mantissa packets in the second packet
/// generation, whole in the third; `out` gets component `axis` of each of `count` triples.
bool readLosslessAxis(ByteReader& in, Predictor predictor, PacketGeneration generation, std::size_t count, int axis,
                      std::vector<float>& out) {
    std::vector<std::int32_t> bits;
    if (!readValues(in, predictor, generation, count, bits)) return false;
    if (generation != PacketGeneration::third) {
        std::vector<std::int32_t> mantissae;
        if (!readValues(in, predictor, generation, count, mantissae)) return false;
        for (std::size_t i = 0; i < count; ++i)
            bits[i] = std::int32_t(std::uint32_t(bits[i]) << 23 | std::uint32_t(mantissae[i]));
    }
    for (std::size_t i = 0; i < count; ++i) out[i * 3 + std::size_t(axis)] = floatOf(std::uint32_t(bits[i]));
    return true;
}

}  // namespace

bool readCoordinateArray(ByteReader& in, PacketGeneration generation, std::size_t expected, std::size_t maxVertices,
                         std::vector<float>& positions, std::string& why) {
    std::size_t count = 0;
    const bool counted = readCount(in, count);
    const unsigned components = in.u8();
    PointQuantizer quantizer;
    if (!counted || !readPointQuantizer(in, quantizer)) return why = "the coordinates of a shape are cut short", false;
    if (components != 3) return why = "a shape has " + std::to_string(components) + "-component coordinates", false;
    if (count > maxVertices)
        return why = "a shape has " + std::to_string(count) + " coordinates, more than the " +
                     std::to_string(maxVertices) + " vertices left to the file",
               false;
    if (expected != SIZE_MAX && count != expected)
        return why = "a shape has " + std::to_string(count) + " coordinates for " + std::to_string(expected) +
                     " topological vertices",
               false;
    const bool lossless = quantizer.axis[0].bits == 0;
    for (const UniformQuantizer& q : quantizer.axis)
        if ((q.bits == 0) != lossless) return why = "the coordinates of a shape are partly quantized", false;
    positions.resize(count * 3);
    std::vector<std::int32_t> codes;
    for (int axis = 0; axis < 3; ++axis) {
        if (lossless) {
            if (!readLosslessAxis(in, Predictor::Lag1, generation, count, axis, positions))
                return why = "the coordinates of a shape cannot be decoded", false;
            continue;
        }
        if (!readValues(in, Predictor::Lag1, generation, count, codes))
            return why = "the coordinates of a shape cannot be decoded", false;
        const UniformQuantizer& q = quantizer.axis[axis];
        const std::uint32_t maxCode = q.bits < 32 ? (1u << q.bits) - 1u : 0xffffffffu;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t code = std::uint32_t(codes[i]);
            if (code > maxCode) return why = "a coordinate code of a shape is out of its range", false;
            positions[i * 3 + std::size_t(axis)] = q.dequantize(code);
        }
    }
    in.u32();  // the hash of the coordinates
    return in.ok() || (why = "the coordinates of a shape are cut short", false);
}

namespace {

bool readNormals(ByteReader& in, PacketGeneration generation, TopoVertexRecords& out, std::string& why) {
    std::size_t count = 0;
    const bool counted = readCount(in, count);
    const unsigned components = in.u8();
    const unsigned bits = in.u8();
    if (!counted || !in.ok()) return why = "the normals of a shape are cut short", false;
    if (components != 3) return why = "a shape has " + std::to_string(components) + "-component normals", false;
    if (bits > 13) return why = "a shape's normals are quantized to " + std::to_string(bits) + " bits", false;
    if (count != out.recordCount)
        return why = "a shape has " + std::to_string(count) + " normals for " + std::to_string(out.recordCount) +
                     " vertex records",
               false;
    out.normals.resize(count * 3);
    const char* const broken = "the normals of a shape cannot be decoded";
    if (bits == 0) {
        for (int axis = 0; axis < 3; ++axis)
            if (!readLosslessAxis(in, Predictor::None, generation, count, axis, out.normals))
                return why = broken, false;
    } else {
        std::vector<std::int32_t> parts[4];  // sextant, octant, theta, psi
        if (generation == PacketGeneration::third) {
            // One code a normal: sextant, octant, theta and psi from the top bits down.
            std::vector<std::int32_t> codes;
            if (!readValues(in, Predictor::None, generation, count, codes)) return why = broken, false;
            for (std::vector<std::int32_t>& part : parts) part.resize(count);
            const std::uint32_t angle = (1u << bits) - 1u;
            for (std::size_t i = 0; i < count; ++i) {
                const std::uint32_t code = std::uint32_t(codes[i]);
                parts[0][i] = std::int32_t(code >> (2 * bits + 3) & 7u);
                parts[1][i] = std::int32_t(code >> (2 * bits) & 7u);
                parts[2][i] = std::int32_t(code >> bits & angle);
                parts[3][i] = std::int32_t(code & angle);
            }
        } else {
            for (std::vector<std::int32_t>& part : parts)
                if (!readValues(in, Predictor::None, generation, count, part)) return why = broken, false;
        }
        const DeeringNormalDecoder decoder(bits);
        for (std::size_t i = 0; i < count; ++i)
            if (!decoder.decode(std::uint32_t(parts[0][i]), std::uint32_t(parts[1][i]), std::uint32_t(parts[2][i]),
                                std::uint32_t(parts[3][i]), &out.normals[i * 3]))
                return why = "a normal code of a shape is out of its range", false;
    }
    in.u32();  // the hash of the normals
    return in.ok() || (why = "the normals of a shape are cut short", false);
}

}  // namespace

bool readTopoVertexRecords(ByteReader& in, PacketGeneration generation, TopoVertexRecords& out, std::string& why,
                           std::size_t maxVertices) {
    out = TopoVertexRecords();
    out.bindings = in.u64();
    in.skip(4);  // quantization parameters: the arrays carry their own
    const std::int32_t vertices = in.i32();
    if (!in.ok() || vertices < 0) return why = "the vertex records of a shape are cut short", false;
    if (vertices == 0) return true;
    const std::int32_t records = in.i32();
    if (!in.ok() || records < 0) return why = "the vertex records of a shape are cut short", false;
    if (std::size_t(vertices) > maxVertices || std::size_t(records) > maxVertices)
        return why = "a shape has " + std::to_string(std::max(vertices, records)) + " vertices, more than the " +
                     std::to_string(maxVertices) + " left to the file",
               false;
    out.vertexCount = std::size_t(vertices);
    out.recordCount = std::size_t(records);
    if ((out.bindings & binding::coordinates) == 0) return why = "a shape's vertex records have no coordinates", false;
    if (!readCoordinateArray(in, generation, out.vertexCount, maxVertices, out.positions, why)) return false;
    if ((out.bindings & binding::normal) != 0 && !readNormals(in, generation, out, why)) return false;
    return true;
}

}  // namespace jt

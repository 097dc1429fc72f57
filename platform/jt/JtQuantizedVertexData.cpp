/*
 * Decodes quantized vertex records from a byte stream into float positions, float normals and an
 * index list. The parts follow one another with no offsets between them, so each optional part has
 * to be consumed exactly when the bindings announce it, or the next one is read from the wrong
 * place. Coordinates come first, and their vertex count is what the normals and the indices are
 * later checked against. A helper that fails returns false up the chain, and the entry point then
 * fails the reader and empties the output.
 */
#include "platform/jt/JtQuantizedVertexData.h"

#include "platform/jt/JtDeeringNormal.h"
#include "platform/jt/JtInt32Packet.h"
#include "platform/jt/JtQuantizer.h"

namespace jt {
namespace {

constexpr std::uint8_t kPerVertex = 1;

// A packet of exactly `count` codes.
bool readCodes(ByteReader& in, Predictor predictor, std::size_t count, std::vector<std::int32_t>& codes) {
    if (!readInt32Packet(in, predictor, codes, count)) return false;
    if (codes.size() != count) return in.fail(), false;
    return true;
}

// A count field of unique records, not negative and no more than one packet may hold.
bool readUniqueCount(ByteReader& in, std::size_t& count) {
    const std::int32_t value = in.i32();
    if (!in.ok() || value < 0 || std::uint64_t(value) > kMaxPacketValues) return in.fail(), false;
    count = std::size_t(value);
    return true;
}

bool readCoords(ByteReader& in, std::vector<float>& positions, std::size_t& vertexCount, std::size_t maxVertices) {
    PointQuantizer quantizer;
    if (!readPointQuantizer(in, quantizer) || !readUniqueCount(in, vertexCount)) return false;
    if (vertexCount > maxVertices) return in.fail(), false;
    // The codes first: the count is believed once the packets hold that many.
    std::vector<std::int32_t> axisCodes[3];
    for (std::vector<std::int32_t>& codes : axisCodes)
        if (!readCodes(in, Predictor::Lag1, vertexCount, codes)) return false;
    positions.resize(vertexCount * 3);
    for (int axis = 0; axis < 3; ++axis) {
        const std::vector<std::int32_t>& codes = axisCodes[axis];
        const UniformQuantizer& q = quantizer.axis[axis];
        // A shift by 32 is undefined for a 32-bit value, hence the separate case. 8 bits give 255,
        // and 0 bits give 0, so that only code 0 passes.
        const std::uint32_t maxCode = q.bits < 32 ? (1u << q.bits) - 1u : 0xffffffffu;
        for (std::size_t i = 0; i < vertexCount; ++i) {
            // A negative code turns into a large unsigned one: below 32 bits the check rejects it,
            // with 32 bits it is the upper half of the range.
            const std::uint32_t code = std::uint32_t(codes[i]);
            if (code > maxCode) return in.fail(), false;
            // Codes arrive one axis at a time but are stored interleaved: y (axis 1) of vertex 2
            // lands in slot 7.
            positions[i * 3 + axis] = q.dequantize(code);
        }
    }
    return true;
}

bool readNormals(ByteReader& in, std::vector<float>& normals) {
    const unsigned bits = in.u8();
    std::size_t count = 0;
    if (!in.ok() || bits > 13) return in.fail(), false;
    if (!readUniqueCount(in, count)) return false;
    std::vector<std::int32_t> parts[4];  // sextant, octant, theta, psi
    for (std::vector<std::int32_t>& codes : parts)
        if (!readCodes(in, Predictor::Lag1, count, codes)) return false;
    const DeeringNormalDecoder decoder(bits);
    normals.resize(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        if (!decoder.decode(std::uint32_t(parts[0][i]), std::uint32_t(parts[1][i]), std::uint32_t(parts[2][i]),
                            std::uint32_t(parts[3][i]), &normals[i * 3]))
            return in.fail(), false;
    }
    return true;
}

// Texture coordinates, read so that the stream stays aligned.
bool skipTextureCoords(ByteReader& in) {
    UniformQuantizer u, v;
    if (!readUniformQuantizer(in, u) || !readUniformQuantizer(in, v)) return false;
    in.u8();  // suggested number of bits
    std::vector<std::int32_t> codes;
    return readInt32Packet(in, Predictor::Lag1, codes) && readInt32Packet(in, Predictor::Lag1, codes);
}

// Colours, read so that the stream stays aligned.
bool skipColors(ByteReader& in) {
    const std::uint8_t hsv = in.u8();
    if (hsv == 0) {
        UniformQuantizer component;
        for (int i = 0; i < 4; ++i)
            if (!readUniformQuantizer(in, component)) return false;
    } else {
        in.skip(4);  // bits of hue, saturation, value and alpha
    }
    in.u8();  // number of bits
    in.u8();  // number of colour floats
    const std::uint8_t componentArrays = in.u8();
    if (!in.ok()) return false;
    std::vector<std::int32_t> codes;
    // The array count decides the layout that is consumed: one packet without prediction when it
    // is 0, otherwise four packets, one after another.
    if (componentArrays == 0) return readInt32Packet(in, Predictor::None, codes);
    for (int i = 0; i < 4; ++i)
        if (!readInt32Packet(in, Predictor::Lag1, codes)) return false;
    return true;
}

bool readAll(ByteReader& in, const VertexBindings& bindings, QuantizedVertexData& out, std::size_t maxVertices) {
    std::size_t vertexCount = 0;
    if (!readCoords(in, out.positions, vertexCount, maxVertices)) return false;
    if (bindings.normal != 0) {
        if (!readNormals(in, out.normals)) return false;
        // Both arrays hold three floats per record, so equal sizes mean equal counts: 8 vertices
        // need 24 normal floats. Other bindings have a count of their own and are not compared.
        if (bindings.normal == kPerVertex && out.normals.size() != out.positions.size()) return in.fail(), false;
    }
    if (bindings.textureCoord != 0 && !skipTextureCoords(in)) return false;
    if (bindings.color != 0 && !skipColors(in)) return false;
    if (!readInt32Packet(in, Predictor::StripIndex, out.indices)) return false;
    // Once this passes, positions[index * 3] to positions[index * 3 + 2] exist for each index. The
    // sign is tested first because the cast would turn a negative index into a huge one.
    for (const std::int32_t index : out.indices)
        if (index < 0 || std::size_t(index) >= vertexCount) return in.fail(), false;
    return in.ok();
}

}  // namespace

bool readQuantizedVertexData(ByteReader& in, const VertexBindings& bindings, QuantizedVertexData& out,
                             std::size_t maxVertices) {
    // Clearing first keeps the normals of an earlier call from surviving when this data binds
    // none.
    out = QuantizedVertexData();
    if (readAll(in, bindings, out, maxVertices)) return true;
    in.fail();
    out = QuantizedVertexData();
    return false;
}

}  // namespace jt

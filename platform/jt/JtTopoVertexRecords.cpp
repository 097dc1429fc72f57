/*
 * Decodes the vertex records of a shape: binding flags and two counts, then coordinates with one
 * entry per topological vertex and, if bound, normals with one entry per record.
 * readTopoVertexRecords drives the read and checks both counts against the caller's bound before
 * either array is decoded. The arrays arrive one axis or code part at a time and leave as
 * interleaved x, y, z triples. Reading stops after the normals, so data for other bindings stays
 * unread in the input.
 */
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
    // The count serves as the packet's limit and is then compared with the size, so a shorter
    // packet is refused as well and callers may index up to `count`.
    return readInt32Packet(in, predictor, values, count, generation) && values.size() == count;
}

// Reinterprets the bits without converting the number: 0x3f800000 gives 1.0. Copying the bytes
// avoids the aliasing rules that a pointer cast would break.
float floatOf(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

/// A count field of an array: not negative, and no more than one packet holds.
bool readCount(ByteReader& in, std::size_t& count) {
    // The sign is tested while the value is still signed, since -1 as a size_t would be the
    // largest size there is. On failure `count` keeps what the caller put in it.
    const std::int32_t value = in.i32();
    if (!in.ok() || value < 0 || std::uint64_t(value) > kMaxPacketValues) return false;
    count = std::size_t(value);
    return true;
}

/// Lossless components: the float bits as exponent and mantissa packets in the second packet
/// generation, whole in the third; `out` gets component `axis` of each of `count` triples.
/// `bits` and `mantissae` hold the packets' values, kept by the caller from axis to axis.
bool readLosslessAxis(ByteReader& in, Predictor predictor, PacketGeneration generation, std::size_t count, int axis,
                      std::vector<float>& out, std::vector<std::int32_t>& bits, std::vector<std::int32_t>& mantissae) {
    if (!readValues(in, predictor, generation, count, bits)) return false;
    if (generation != PacketGeneration::third) {
        if (!readValues(in, predictor, generation, count, mantissae)) return false;
        // The first packet holds the sign above the eight exponent bits, so 127 with mantissa 0
        // gives 0x3f800000, or 1.0, and 383 (256 + 127) gives -1.0. Shifting as unsigned keeps the
        // sign bit from overflowing a signed value.
        for (std::size_t i = 0; i < count; ++i)
            bits[i] = std::int32_t(std::uint32_t(bits[i]) << 23 | std::uint32_t(mantissae[i]));
    }
    // The caller must have sized `out` to three times `count`; axis 1 of vertex 2 lands at index
    // 7.
    for (std::size_t i = 0; i < count; ++i) out[i * 3 + std::size_t(axis)] = floatOf(std::uint32_t(bits[i]));
    return true;
}

}  // namespace

bool readCoordinateArray(ByteReader& in, PacketGeneration generation, std::size_t expected, std::size_t maxVertices,
                         std::vector<float>& positions, ReadError& why) {
    using Kind = ReadErrorKind;
    std::size_t count = 0;
    const bool counted = readCount(in, count);
    const unsigned components = in.u8();
    PointQuantizer quantizer;
    if (!counted || !readPointQuantizer(in, quantizer))
        return why = in.error(Kind::ElementMalformed, "the coordinates of a shape cannot be read"), false;
    if (components != 3)
        return why = ReadError(Kind::ElementMalformed, "a shape has {count}-component coordinates", components), false;
    // Tested before the resize below, so the memory taken stays within the caller's bound.
    if (count > maxVertices)
        return why = ReadError(Kind::BoundExceeded,
                               "a shape has {count} coordinates, more than the {limit} vertices left to the file",
                               std::int64_t(count), maxVertices),
               false;
    // SIZE_MAX means that the caller has no topology to match, and any count within the bound is
    // accepted.
    if (expected != SIZE_MAX && count != expected)
        return why = ReadError(Kind::TopologyMalformed,
                               "a shape has {count} coordinates for {limit} topological vertices", std::int64_t(count),
                               expected),
               false;
    // A width of 0 bits marks an axis stored as plain floats. One flag picks the path for all
    // three axes, so a mix of widths zero and nonzero is refused before any packet is read.
    const bool lossless = quantizer.axis[0].bits == 0;
    for (const UniformQuantizer& q : quantizer.axis)
        if ((q.bits == 0) != lossless)
            return why = ReadError(Kind::ElementMalformed, "the coordinates of a shape are partly quantized"), false;
    positions.resize(count * 3);
    std::vector<std::int32_t> codes, mantissae;
    for (int axis = 0; axis < 3; ++axis) {
        if (lossless) {
            if (!readLosslessAxis(in, Predictor::Lag1, generation, count, axis, positions, codes, mantissae))
                return why = in.error(Kind::CodecMalformed, "the coordinates of a shape cannot be decoded"), false;
            continue;
        }
        if (!readValues(in, Predictor::Lag1, generation, count, codes))
            return why = in.error(Kind::CodecMalformed, "the coordinates of a shape cannot be decoded"), false;
        const UniformQuantizer& q = quantizer.axis[axis];
        // Shifting a 32-bit value by 32 is undefined, hence the separate case for full width. A
        // 10-bit axis has codes 0 to 1023.
        const std::uint32_t maxCode = q.bits < 32 ? (1u << q.bits) - 1u : 0xffffffffu;
        for (std::size_t i = 0; i < count; ++i) {
            // As unsigned, a negative packet value becomes a very large code, so the one
            // comparison below catches it for every width under 32.
            const std::uint32_t code = std::uint32_t(codes[i]);
            if (code > maxCode)
                return why = ReadError(Kind::ElementMalformed,
                                       "a coordinate code {count} of a shape is past its {limit}", code, maxCode),
                       false;
            positions[i * 3 + std::size_t(axis)] = q.dequantize(code);
        }
    }
    // Read but not compared; it has to be consumed so that the normals that may follow start at
    // the right byte.
    in.u32();  // the hash of the coordinates
    return in.ok() || (why = in.error(Kind::Truncated, "the coordinates of a shape are cut short"), false);
}

namespace {

ReadError negativeCount(std::int32_t count) {
    return ReadError(ReadErrorKind::ElementMalformed, "the vertex records of a shape claim {count} vertices", count);
}

// Expects the reader just past the coordinates and `out.recordCount` already set. Normals are
// counted per record and not per vertex, as a vertex may have several records.
bool readNormals(ByteReader& in, PacketGeneration generation, TopoVertexRecords& out, ReadError& why) {
    using Kind = ReadErrorKind;
    std::size_t count = 0;
    const bool counted = readCount(in, count);
    const unsigned components = in.u8();
    const unsigned bits = in.u8();
    if (!counted || !in.ok())
        return why = in.error(Kind::ElementMalformed, "the normals of a shape cannot be read"), false;
    if (components != 3)
        return why = ReadError(Kind::ElementMalformed, "a shape has {count}-component normals", components), false;
    // The limit also makes the packed form fit one 32-bit code: two angles of 13 bits plus 3 bits
    // each for sextant and octant come to exactly 32.
    if (bits > 13)
        return why = ReadError(Kind::ElementMalformed,
                               "a shape's normals are quantized to {count} bits, more than {limit}", bits, 13),
               false;
    if (count != out.recordCount)
        return why = ReadError(Kind::TopologyMalformed, "a shape has {count} normals for {limit} vertex records",
                               std::int64_t(count), out.recordCount),
               false;
    out.normals.resize(count * 3);
    const ReadError broken(Kind::CodecMalformed, "the normals of a shape cannot be decoded");
    if (bits == 0) {
        std::vector<std::int32_t> values, mantissae;
        for (int axis = 0; axis < 3; ++axis)
            if (!readLosslessAxis(in, Predictor::None, generation, count, axis, out.normals, values, mantissae))
                return why = in.error(broken.kind, broken.text), false;
    } else {
        // Both generations fill the same four arrays, so that a single loop below can turn them
        // into vectors.
        std::vector<std::int32_t> parts[4];  // sextant, octant, theta, psi
        if (generation == PacketGeneration::third) {
            // One code a normal: sextant, octant, theta and psi from the top bits down.
            std::vector<std::int32_t> codes;
            if (!readValues(in, Predictor::None, generation, count, codes))
                return why = in.error(broken.kind, broken.text), false;
            for (std::vector<std::int32_t>& part : parts) part.resize(count);
            // With 4 bits an angle, psi takes bits 0 to 3, theta 4 to 7, octant 8 to 10 and
            // sextant 11 to 13. Code 0x2a35 thus splits into sextant 5, octant 2, theta 3 and psi
            // 5. The shifts below bind tighter than the `&`.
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
                if (!readValues(in, Predictor::None, generation, count, part))
                    return why = in.error(broken.kind, broken.text), false;
        }
        // Four separate packets have not been cut to their bit widths at this point, so the
        // decoder's result is what rejects a part out of range. Normals decoded before a refused
        // one remain in `out`.
        const DeeringNormalDecoder decoder(bits);
        for (std::size_t i = 0; i < count; ++i)
            if (!decoder.decode(std::uint32_t(parts[0][i]), std::uint32_t(parts[1][i]), std::uint32_t(parts[2][i]),
                                std::uint32_t(parts[3][i]), &out.normals[i * 3]))
                return why = ReadError(Kind::ElementMalformed, "a normal code of a shape is out of its range"), false;
    }
    in.u32();  // the hash of the normals
    return in.ok() || (why = in.error(Kind::Truncated, "the normals of a shape are cut short"), false);
}

}  // namespace

bool readTopoVertexRecords(ByteReader& in, PacketGeneration generation, TopoVertexRecords& out, ReadError& why,
                           std::size_t maxVertices) {
    out = TopoVertexRecords();
    out.bindings = in.u64();
    in.skip(4);  // quantization parameters: the arrays carry their own
    const std::int32_t vertices = in.i32();
    if (!in.ok()) return why = in.error(ReadErrorKind::Truncated, "the vertex records of a shape are cut short"), false;
    if (vertices < 0) return why = negativeCount(vertices), false;
    // An empty shape ends here: no record count or array is read, and `out` keeps just its
    // bindings.
    if (vertices == 0) return true;
    const std::int32_t records = in.i32();
    if (!in.ok()) return why = in.error(ReadErrorKind::Truncated, "the vertex records of a shape are cut short"), false;
    if (records < 0) return why = negativeCount(records), false;
    // Both counts are known to be nonnegative here, so the conversions are exact. The message
    // reports the larger of the two, which is certain to be past the limit.
    if (std::size_t(vertices) > maxVertices || std::size_t(records) > maxVertices)
        return why = ReadError(ReadErrorKind::BoundExceeded,
                               "a shape has {count} vertices, more than the {limit} left to the file",
                               std::max(vertices, records), maxVertices),
               false;
    // Set before the arrays are read, because readNormals takes its expected count from `out`.
    out.vertexCount = std::size_t(vertices);
    out.recordCount = std::size_t(records);
    if ((out.bindings & binding::coordinates) == 0)
        return why = ReadError(ReadErrorKind::ElementMalformed, "a shape's vertex records have no coordinates"), false;
    if (!readCoordinateArray(in, generation, out.vertexCount, maxVertices, out.positions, why)) return false;
    // Without the normal binding the read still succeeds and leaves `out.normals` empty.
    if ((out.bindings & binding::normal) != 0 && !readNormals(in, generation, out, why)) return false;
    return true;
}

}  // namespace jt

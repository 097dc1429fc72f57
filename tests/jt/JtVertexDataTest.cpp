// Uniform quantizers, Deering normals and Lossy Quantized Raw Vertex Data: hand-made streams for
// each field, its errors and its truncations.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/jt/JtDeeringNormal.h"
#include "platform/jt/JtInt32Packet.h"
#include "platform/jt/JtQuantizedVertexData.h"
#include "platform/jt/JtQuantizer.h"
#include "tests/jt/JtCodecTestSupport.h"

namespace jt {
namespace {

using test::Stream;

// A code c is expected at min + c * (max - min) / (2^bits - 1), so the first and last codes land
// on the ends of the range: 2 bits over 0..10 make a step of 10/3, and codes 0, 1 and 3 give 0,
// 10/3 and 10. With 0 bits that divisor is 0, so the width needs an answer of its own, and at 32
// bits the number of codes no longer fits in 32 bits.
TEST(UniformQuantizer, DequantizesCodesAcrossItsRange) {
    struct Case {
        float min, max;
        std::uint8_t bits;
        std::uint32_t code;
        float value;
    };
    const Case cases[] = {
        {0, 10, 2, 0, 0},   // the first code is min
        {0, 10, 2, 3, 10},  // the last code is max
        {0, 10, 2, 1, 10.0f / 3},
        {-2, 2, 20, 0xfffff, 2},
        {-2, 2, 20, 0x80000, 2.0f / 0xfffff * 1},  // one step above the middle
        {5, 7, 0, 0, 5},                           // no bits: every code is min
        {-1, 1, 32, 0xffffffffu, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.min << ".." << c.max << " bits " << int(c.bits) << " code " << c.code);
        const UniformQuantizer q{c.min, c.max, c.bits};
        EXPECT_NEAR(q.dequantize(c.code), c.value, 1e-6);
    }
}

// The result and the reader's state must agree: a refused quantizer also leaves the reader failed,
// even though all its bytes were there, so a caller that checks only in.ok() after several reads
// still notices.
TEST(UniformQuantizer, RefusesMoreThan32BitsAndRangesThatAreNotFinite) {
    const struct {
        float min, max;
        std::uint8_t bits;
        bool ok;
    } cases[] = {
        {0, 1, 32, true},
        {0, 1, 33, false},
        {std::numeric_limits<float>::quiet_NaN(), 1, 8, false},
        {0, std::numeric_limits<float>::infinity(), 8, false},
    };
    for (const auto& c : cases) {
        Stream s;
        s.f32(c.min);
        s.f32(c.max);
        s.u8(c.bits);
        ByteReader in = s.reader();
        UniformQuantizer q;
        EXPECT_EQ(readUniformQuantizer(in, q), c.ok) << int(c.bits);
        EXPECT_EQ(in.ok(), c.ok);
    }
    // Only min is present, four of the nine bytes that a quantizer takes (two floats and a bit
    // count).
    Stream truncated;
    truncated.f32(0);
    ByteReader in = truncated.reader();
    UniformQuantizer q;
    EXPECT_FALSE(readUniformQuantizer(in, q));
}

TEST(DeeringNormal, DecodesSextantsAndOctants) {
    struct Case {
        unsigned bits, sextant, octant, theta, psi;
        float x, y, z;
    };
    // In these rows the octant's bits give the signs, a set bit meaning positive: 4 for x, 2 for
    // y, 1 for z. Octant 3 (binary 011) therefore gives -x, +y, +z, and octant 5 (101) gives +x,
    // -y, +z. An odd sextant uses theta + 1, so theta 3 of 2 bits in sextant 5 stands at step 4,
    // the far end of the arc, and with no angle bits theta 0 in sextant 3 already does.
    const Case cases[] = {
        {2, 0, 7, 0, 0, 0.707107f, 0, 0.707107f},           // theta 0 is 45 degrees from x
        {2, 1, 0, 1, 0, -0.317837f, 0, -0.948145f},         // odd sextant: theta counts from one on
        {2, 2, 3, 0, 4, -0.577350f, 0.577350f, 0.577350f},  // psi at its top: the cube diagonal
        {2, 4, 5, 1, 2, 0.474085f, -0.826735f, 0.302905f},
        {2, 5, 6, 3, 3, 0.895337f, 0, -0.445390f},
        {0, 3, 7, 0, 0, 0, 1, 0},  // no angle bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "sextant " << c.sextant << " octant " << c.octant << " theta " << c.theta << " psi " << c.psi);
        float n[3];
        ASSERT_TRUE(DeeringNormalDecoder(c.bits).decode(c.sextant, c.octant, c.theta, c.psi, n));
        EXPECT_NEAR(n[0], c.x, 1e-5);
        EXPECT_NEAR(n[1], c.y, 1e-5);
        EXPECT_NEAR(n[2], c.z, 1e-5);
    }
}

// With n angle bits theta runs from 0 to 2^n - 1 but psi from 0 to 2^n inclusive, one code more.
// For the 3 bits used here that is 8 thetas and 9 psis in each of 6 sextants and 8 octants, 3456
// codes in all.
TEST(DeeringNormal, EveryCodeIsAUnitVectorAndCodesOutOfRangeAreRefused) {
    const DeeringNormalDecoder decoder(3);
    float n[3];
    for (unsigned s = 0; s < 6; ++s)
        for (unsigned o = 0; o < 8; ++o)
            for (unsigned t = 0; t < 8; ++t)
                for (unsigned p = 0; p <= 8; ++p) {
                    ASSERT_TRUE(decoder.decode(s, o, t, p, n));
                    ASSERT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-5);
                }
    // Each call puts one argument just past its last valid value and leaves the others at 0, so a
    // missing check on one of them can't be hidden by another.
    EXPECT_FALSE(decoder.decode(6, 0, 0, 0, n));
    EXPECT_FALSE(decoder.decode(0, 8, 0, 0, n));
    EXPECT_FALSE(decoder.decode(0, 0, 8, 0, n));
    EXPECT_FALSE(decoder.decode(0, 0, 0, 9, n));
}

// A small Lossy Quantized Raw Vertex Data record; each field can be spoilt for an error case.
struct VertexRecord {
    // Two bits over the range 0..10 make 3 the top code, so the default xCodes stand for 0, 10 and
    // 10/3.
    std::uint8_t xBits = 2;
    std::int32_t vertexCount = 3;
    std::vector<std::int32_t> xCodes = {0, 3, 1};  // Lag1, but three values are all primers
    std::uint8_t normalBits = 2;
    std::int32_t normalCount = 3;
    std::vector<std::int32_t> sextants = {0, 1, 2};
    // The first four values are stored as they are. The fifth is predicted as the value two back
    // plus its distance from the value four back, 2 + (2 - 0) = 4, and the residual -3 brings it
    // to 1.
    std::vector<std::int32_t> indexResiduals = {0, 1, 2, 2, -3};  // StripIndex: 0 1 2 2 1
    std::uint8_t hsv = 1;                                         // colours: four bit counts (1) or four quantizers (0)
    std::uint8_t componentArrays = 0;                             // colours: one array of packed codes (0) or four (1)

    // Writes the record in the order the reader takes it. The bindings are not in the stream, so
    // the reader must be given the same ones, or it will take one field's bytes for another's.
    // Counts and code arrays are written independently, which lets a test make them disagree.
    Stream write(const VertexBindings& bindings) const {
        Stream s;
        const auto quantizer = [&s](float min, float max, std::uint8_t bits) {
            s.f32(min);
            s.f32(max);
            s.u8(bits);
        };
        quantizer(0, 10, xBits);
        // One bit over -1..1 has just the codes 0 and 1, so the y codes 1, 0, 1 below mean 1, -1,
        // 1. The z range is a single point with no bits, and every z is 5.
        quantizer(-1, 1, 1);
        quantizer(5, 5, 0);
        s.i32(vertexCount);
        s.append(test::nullPacket(xCodes));
        s.append(test::bitlengthPacket({1, 0, 1}));
        s.append(test::nullPacket({0, 0, 0}));
        // The sextants, octants, thetas and psis written here are the first three rows of the
        // DecodesSextantsAndOctants table, so the same unit vectors are expected back.
        if (bindings.normal) {
            s.u8(normalBits);
            s.i32(normalCount);
            s.append(test::nullPacket(sextants));
            s.append(test::bitlengthPacket({7, 0, 3}));
            s.append(test::nullPacket({0, 1, 0}));
            s.append(test::nullPacket({0, 0, 4}));
        }
        if (bindings.textureCoord) {
            quantizer(0, 1, 8);
            quantizer(0, 1, 8);
            s.u8(8);
            s.append(test::nullPacket({1, 2, 3}));
            s.append(test::bitlengthPacket({4, 5, 6}));
        }
        if (bindings.color) {
            s.u8(hsv);
            for (int i = 0; i < 4; ++i) {
                // The two forms differ in length, one byte against nine for each component, so a
                // reader that misjudges the flag loses its place in everything after it.
                if (hsv)
                    s.u8(8);
                else
                    quantizer(0, 1, 8);
            }
            s.u8(8);
            s.u8(3);
            s.u8(componentArrays);
            for (int i = 0; i < (componentArrays ? 4 : 1); ++i) s.append(test::bitlengthPacket({7, 7, 7}));
        }
        s.append(test::nullPacket(indexResiduals));
        s.u8(0xab);  // what follows the record
        return s;
    }
};

// Texture coordinates and colours are not compared. That they were read to their exact length
// shows in what follows them: the indices come out right and the next byte is the marker 0xab.
TEST(QuantizedVertexData, DequantizesPositionsDecodesNormalsAndStaysAligned) {
    VertexRecord rgbArrays;
    rgbArrays.hsv = 0;
    rgbArrays.componentArrays = 1;
    const struct {
        VertexBindings bindings;
        VertexRecord record;
    } cases[] = {
        {{1, 0, 0}, {}}, {{0, 0, 0}, {}}, {{1, 1, 1}, {}}, {{2, 0, 1}, {}}, {{1, 1, 3}, rgbArrays},
    };
    for (const auto& c : cases) {
        const VertexBindings& bindings = c.bindings;
        SCOPED_TRACE(::testing::Message() << "bindings " << int(bindings.normal) << int(bindings.textureCoord)
                                          << int(bindings.color) << " hsv " << int(c.record.hsv));
        const Stream s = c.record.write(bindings);
        ByteReader in = s.reader();
        QuantizedVertexData data;
        ASSERT_TRUE(readQuantizedVertexData(in, bindings, data));
        EXPECT_EQ(in.u8(), 0xab) << "the record is read to its end and no further";
        const std::vector<float> positions = {0, 1, 5, 10, -1, 5, 10.0f / 3, 1, 5};
        ASSERT_EQ(data.positions.size(), positions.size());
        for (std::size_t i = 0; i < positions.size(); ++i) EXPECT_NEAR(data.positions[i], positions[i], 1e-6) << i;
        EXPECT_EQ(data.indices, (std::vector<std::int32_t>{0, 1, 2, 2, 1}));
        if (!bindings.normal) {
            EXPECT_TRUE(data.normals.empty());
            continue;
        }
        const std::vector<float> normals = {0.707107f,  0,          0.707107f, -0.317837f, 0,
                                            -0.948145f, -0.577350f, 0.577350f, 0.577350f};
        ASSERT_EQ(data.normals.size(), normals.size());
        for (std::size_t i = 0; i < normals.size(); ++i) EXPECT_NEAR(data.normals[i], normals[i], 1e-5) << i;
    }
}

// Each case starts from a fresh, valid record and spoils one thing, so the refusal can be put down
// to that. Failure must show in the result and in the reader, and must leave no partial output.
TEST(QuantizedVertexData, InconsistentRecordsFailCleanly) {
    const VertexBindings perVertex{1, 0, 0};
    struct Case {
        const char* what;
        VertexRecord record;
    };
    std::vector<Case> cases;
    const auto add = [&cases](const char* what, auto spoil) {
        VertexRecord r;
        spoil(r);
        cases.push_back({what, r});
    };
    // Three values are all primers, so these residuals are the indices themselves, and 3 is the
    // first index past three vertices.
    add("index past the vertices", [](VertexRecord& r) { r.indexResiduals = {0, 1, 3}; });
    add("negative index", [](VertexRecord& r) { r.indexResiduals = {0, -1, 2}; });
    add("code above the quantizer's top", [](VertexRecord& r) { r.xCodes = {0, 4, 1}; });
    add("fewer codes than vertices", [](VertexRecord& r) { r.xCodes = {0, 3}; });
    add("more codes than vertices", [](VertexRecord& r) { r.xCodes = {0, 3, 1, 1}; });
    add("negative vertex count", [](VertexRecord& r) { r.vertexCount = -3; });
    add("quantizer of 33 bits", [](VertexRecord& r) { r.xBits = 33; });
    // The sextants are shortened along with the count so that those two agree with each other;
    // what is wrong is two normals for three vertices.
    add("per-vertex normals not one per vertex", [](VertexRecord& r) {
        r.normalCount = 2;
        r.sextants = {0, 1};
    });
    add("normal angles of 14 bits", [](VertexRecord& r) { r.normalBits = 14; });
    add("sextant 6", [](VertexRecord& r) { r.sextants = {0, 6, 2}; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Stream s = c.record.write(perVertex);
        ByteReader in = s.reader();
        QuantizedVertexData data;
        // Something left from earlier use, to show that a failed read clears the output and
        // doesn't merely leave it untouched.
        data.indices = {9};
        EXPECT_FALSE(readQuantizedVertexData(in, perVertex, data));
        EXPECT_FALSE(in.ok());
        EXPECT_TRUE(data.positions.empty() && data.normals.empty() && data.indices.empty());
    }
}

// Four colour quantizers and four colour arrays with all bindings on give the longest form of the
// record, so the cuts fall in every kind of field. A cut in the indices comes after the positions
// are complete, yet these must not be handed out either.
TEST(QuantizedVertexData, EveryTruncationFailsCleanly) {
    VertexRecord record;
    record.hsv = 0;
    record.componentArrays = 1;
    const VertexBindings bindings{1, 1, 1};
    const Stream whole = record.write(bindings);
    // A cut of size - 1 bytes would drop only the marker and leave a whole record, which is why
    // the loop stops one short of it.
    for (std::size_t cut = 0; cut + 1 < whole.out.size(); ++cut) {  // the last byte is not the record's
        ByteReader in(whole.out.data(), cut, false);
        QuantizedVertexData data;
        ASSERT_FALSE(readQuantizedVertexData(in, bindings, data)) << "cut at " << cut;
        EXPECT_TRUE(data.positions.empty() && data.normals.empty() && data.indices.empty());
    }
}

// Stored as floats, these vertices would take about 200 MB (16777215 * 3 * 4 bytes), so the length
// of the input puts no useful limit on the memory asked for; the caller's bound has to.
TEST(QuantizedVertexData, VerticesPastTheBoundAreRefusedBeforeAnyIsDecoded) {
    // Three axes of 2^24 - 1 codes each from a one-entry Huffman table: no code takes a bit, so a
    // hundred bytes announce them all.
    const std::int32_t count = (1 << 24) - 1;
    Stream s;
    for (int axis = 0; axis < 3; ++axis) {
        s.f32(0);
        s.f32(1);
        s.u8(8);
    }
    s.i32(count);
    for (int axis = 0; axis < 3; ++axis)
        s.append(test::codedPacket(2, {{test::Entry{0, 1, 0, 0}}}, 0, 0, Stream(), test::BitWriter(), count));
    s.append(test::nullPacket({0, 1, 2}));
    // The second bound is one below the declared count, so a check that is off by one would let
    // the record through.
    const std::size_t bounds[] = {1000, std::size_t(count) - 1};
    for (std::size_t bound : bounds) {
        ByteReader in = s.reader();
        QuantizedVertexData data;
        EXPECT_FALSE(readQuantizedVertexData(in, VertexBindings{0, 0, 0}, data, bound)) << bound;
        EXPECT_TRUE(data.positions.empty());
    }
}

}  // namespace
}  // namespace jt

// Polyline Set Shape LOD elements of 9.x and 10.x files, written by hand: the TopoMesh lists and
// a lossless coordinate array, in the packets of each version's mesh data.
#include "tests/jt/JtCodecTestSupport.h"
#include "tests/jt/JtTestFiles.h"

#include "platform/jt/JtShapeLod.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace jt;
using namespace jt::test;

namespace {

struct Polyline {
    std::vector<std::array<float, 3>> coordinates;
    std::vector<std::int32_t> primitives, vertices;  // starts and end; coordinate indices
};

/// A later-generation Null packet holding `values` as residuals of `predictor`.
Stream listPacket(Predictor predictor, const std::vector<std::int32_t>& values) {
    return laterNullPacket(residualsOf(predictor, values));
}

std::uint32_t bitsOf(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return bits;
}

/// The element bytes of a shape LOD segment holding `shape` as a 9.x (`ten` false) or 10.x file
/// writes a Polyline Set Shape LOD.
std::vector<std::uint8_t> polylineLod(const Polyline& shape, bool ten) {
    auto version = [ten](Stream& s, int v = 1) {
        if (ten) {
            s.u8(std::uint8_t(v));
        } else {
            s.u8(std::uint8_t(v));
            s.u8(0);
        }
    };
    auto u64 = [](Stream& s, std::uint64_t v) {
        s.u32(std::uint32_t(v));
        s.u32(std::uint32_t(v >> 32));
    };
    const Predictor lists = ten ? Predictor::Lag1 : Predictor::None;
    Stream mesh;
    version(mesh);  // TopoMesh LOD Data
    mesh.i32(7);    // the vertex records' object id
    version(mesh, 2);
    mesh.i32(1);  // face groups
    mesh.i32(std::int32_t(shape.primitives.size() - 1));
    mesh.i32(std::int32_t(shape.vertices.size()));
    mesh.append(listPacket(lists, {0, std::int32_t(shape.primitives.size() - 1)}));
    mesh.append(listPacket(lists, shape.primitives));
    mesh.append(listPacket(lists, shape.vertices));
    mesh.i32(0);  // hash
    u64(mesh, 0x2);
    mesh.u32(0);  // quantization parameters
    mesh.i32(std::int32_t(shape.coordinates.size()));
    if (!ten) mesh.i32(std::int32_t(shape.coordinates.size()));
    mesh.append(listPacket(Predictor::None, std::vector<std::int32_t>(shape.coordinates.size(), 1)));
    mesh.i32(0);  // hash
    mesh.i32(std::int32_t(shape.coordinates.size()));
    mesh.u8(3);
    for (int axis = 0; axis < 3; ++axis) {
        mesh.f32(0);
        mesh.f32(0);
        mesh.u8(0);  // lossless
    }
    for (int axis = 0; axis < 3; ++axis) {
        std::vector<std::int32_t> whole, exponents, mantissae;
        for (const auto& c : shape.coordinates) {
            whole.push_back(std::int32_t(bitsOf(c[std::size_t(axis)])));
            exponents.push_back(std::int32_t(bitsOf(c[std::size_t(axis)]) >> 23));
            mantissae.push_back(std::int32_t(bitsOf(c[std::size_t(axis)]) & 0x7fffff));
        }
        if (ten) {
            mesh.append(listPacket(Predictor::Lag1, whole));
        } else {
            mesh.append(listPacket(Predictor::Lag1, exponents));
            mesh.append(listPacket(Predictor::Lag1, mantissae));
        }
    }
    mesh.i32(0);  // hash
    if (!ten) {
        version(mesh);  // the V2 tail: its version and the bindings again
        u64(mesh, 0x2);
    }

    Stream body;
    version(body);  // Base Shape LOD Data
    version(body);  // Vertex Shape LOD Data
    u64(body, 0x2);
    if (ten) {
        body.i32(std::int32_t(16 + 1 + 4 + mesh.out.size()));
        for (int i = 0; i < 16; ++i) body.u8(0);
        body.u8(4);
        body.i32(8);
    }
    body.append(mesh);
    version(body);  // the element's own

    StreamWriter out(false);
    const std::size_t at = out.beginElement(type::polylineSetShapeLod, 4);
    out.i32(6);  // object id
    out.bytesOf(body.out);
    out.endElement(at);
    return out.data();
}

}  // namespace

TEST(JtTopoPolyline, PolylinesOfNineAndTenBecomeSegmentsOfTheirCoordinates) {
    const Polyline shape{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 2.5f}}, {0, 3, 5}, {0, 1, 2, 2, 3}};
    for (bool ten : {false, true}) {
        SCOPED_TRACE(ten ? "10.0" : "9.5");
        const FileVersion version{ten ? 10 : 9, ten ? 0 : 5};
        const std::vector<std::uint8_t> bytes = polylineLod(shape, ten);
        Mesh mesh;
        ReadError why;
        ASSERT_TRUE(readShapeLod(ByteReader(bytes.data(), bytes.size(), false), mesh, why, version)) << why.message();
        EXPECT_EQ(mesh.lines, (std::vector<std::uint32_t>{0, 1, 1, 2, 2, 3}));
        EXPECT_TRUE(mesh.indices.empty());
        ASSERT_EQ(mesh.positions.size(), 12u);
        EXPECT_FLOAT_EQ(mesh.positions[4], 0.f);
        EXPECT_FLOAT_EQ(mesh.positions[11], 2.5f);

        // Every cut is refused, up to the end of the coordinates.
        const std::size_t tail = ten ? 1 : 2 + 8 + 2;
        for (std::size_t size = 4; size + tail < bytes.size(); ++size) {
            std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(size));
            const std::int32_t length = std::int32_t(size - 4);
            std::memcpy(cut.data(), &length, 4);
            EXPECT_FALSE(readShapeLod(ByteReader(cut.data(), cut.size(), false), mesh, why, version)) << size;
            EXPECT_TRUE(why.kind == ReadErrorKind::Truncated || why.kind == ReadErrorKind::CountPastBytes)
                << size << ": " << nameOf(why.kind) << ": " << why.message();
        }
    }

    // A vertex list entry past the coordinates.
    Polyline bad = shape;
    bad.vertices[4] = 4;
    const std::vector<std::uint8_t> bytes = polylineLod(bad, true);
    Mesh mesh;
    ReadError why;
    EXPECT_FALSE(readShapeLod(ByteReader(bytes.data(), bytes.size(), false), mesh, why, FileVersion{10, 0}));
    EXPECT_EQ(why.kind, ReadErrorKind::TopologyMalformed) << why.message();
    EXPECT_EQ(why.limit, 4u);  // the coordinates the entries must stay within
}

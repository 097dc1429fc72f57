// The mesh topology decoder on hand-made symbol streams: small meshes whose dual is worked out by
// hand, their vertex records, the holes that are dropped, a split, and streams that do not fit.
#include <gtest/gtest.h>

#include <functional>

#include "platform/jt/JtDualMesh.h"

namespace jt {
namespace {

using Triangles = std::vector<std::vector<std::int32_t>>;

Triangles trianglesOf(const std::vector<std::int32_t>& corners) {
    Triangles out;
    for (std::size_t t = 0; t + 2 < corners.size(); t += 3) out.push_back({corners[t], corners[t + 1], corners[t + 2]});
    return out;
}

/// One triangle A B C: its dual is the triangle and the hole around it (valence 3, group -1),
/// and three faces of degree 2. The degree contexts follow from the faces the triangle already
/// has: none (context 1), then fewer than 6 slots a face (context 0).
MeshTopologyStreams triangle() {
    MeshTopologyStreams s;
    s.faceDegrees[1] = {2};
    s.faceDegrees[0] = {2, 2};
    s.vertexValences = {3, 3};
    s.vertexGroups = {0, -1};
    s.vertexFlags = {0, 0};
    s.attributeMasks[0] = {1, 1, 1};
    return s;
}

/// Triangles A B C and A C D: faces A (3 slots: ABC, ACD, the hole), B (2), C (3), then D (2),
/// read at the hole B A D C, whose faces B, A and C have 8 slots, fewer than 4 a face
/// (context 3).
MeshTopologyStreams twoTriangles() {
    MeshTopologyStreams s;
    s.faceDegrees[1] = {3};
    s.faceDegrees[0] = {2, 3};
    s.faceDegrees[3] = {2};
    s.vertexValences = {3, 4, 3};
    s.vertexGroups = {0, -1, 0};
    s.attributeMasks[1] = {1, 1};  // A, C
    s.attributeMasks[0] = {1, 1};  // B, D
    return s;
}

/// A tetrahedron, no hole: A B C, then C B D, C D A, D B A as the faces are completed.
MeshTopologyStreams tetrahedron() {
    MeshTopologyStreams s;
    s.faceDegrees[1] = {3};
    s.faceDegrees[0] = {3, 3, 3};
    s.vertexValences = {3, 3, 3, 3};
    s.vertexGroups = {0, 0, 0, 0};
    s.attributeMasks[1] = {1, 1, 1, 1};
    return s;
}

/// A seed polygon of four slots whose last one is a split: faces 0, 1, 2 are new (1, 2 and 1
/// slots; the context 4 for no faces known, then 3), the fourth is face 1 again, two back from
/// the end of the queue, joined at its slot 1.
MeshTopologyStreams split() {
    MeshTopologyStreams s;
    s.faceDegrees[4] = {1};
    s.faceDegrees[3] = {2, 1, 0};
    s.vertexValences = {4};
    s.vertexGroups = {0};
    s.attributeMasks[0] = {1, 1, 1};
    s.splitFaces = {2};
    s.splitPositions = {1};
    return s;
}

MeshCorners decoded(const MeshTopologyStreams& s) {
    MeshCorners out;
    ReadError why;
    EXPECT_TRUE(decodeDualMesh(s, out, why)) << why.message();
    return out;
}

TEST(DualMesh, DecodesSmallMeshesDroppingHoles) {
    const struct {
        const char* name;
        MeshTopologyStreams streams;
        Triangles triangles;
        std::size_t vertices;
    } cases[] = {
        {"a triangle", triangle(), {{0, 1, 2}}, 3},
        {"two triangles sharing an edge", twoTriangles(), {{0, 1, 2}, {3, 0, 2}}, 4},
        {"a tetrahedron", tetrahedron(), {{0, 1, 2}, {2, 1, 3}, {2, 3, 0}, {3, 1, 0}}, 4},
        {"a split", split(), {{0, 1, 2}, {0, 2, 1}}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MeshCorners out = decoded(c.streams);
        EXPECT_EQ(trianglesOf(out.vertices), c.triangles);
        EXPECT_EQ(out.vertexCount, c.vertices);
        // With one record a face, the record of a corner is its vertex's.
        EXPECT_EQ(out.records, out.vertices);
        EXPECT_EQ(out.recordCount, c.vertices);
    }
}

TEST(DualMesh, GroupMinusOneIsDropped) {
    MeshTopologyStreams s = twoTriangles();
    s.vertexGroups = {-1, -1, 3};
    EXPECT_EQ(trianglesOf(decoded(s).vertices), (Triangles{{3, 0, 2}}));
}

TEST(DualMesh, AttributeMasksNumberTheRecordsOfEachCorner) {
    // Face A's slots hold A B C, A C D and the hole; face C's A B C, the hole, A C D.
    const struct {
        const char* name;
        std::uint64_t maskA, maskC;
        std::vector<std::int32_t> records;  // A B C, then D A C
        std::size_t recordCount;
    } cases[] = {
        {"one record a vertex", 1, 1, {0, 1, 2, 3, 0, 2}, 4},
        {"a record for each triangle at A", 0x3, 1, {0, 2, 3, 4, 1, 3}, 5},
        {"slots before the first bit take the last record", 0x6, 0x2, {1, 2, 3, 4, 0, 3}, 5},
        {"a record at each slot", 0x7, 0x7, {0, 3, 4, 7, 1, 6}, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MeshTopologyStreams s = twoTriangles();
        s.attributeMasks[1] = {c.maskA, c.maskC};
        const MeshCorners out = decoded(s);
        EXPECT_EQ(out.records, c.records);
        EXPECT_EQ(out.recordCount, c.recordCount);
    }
    // A face without records gives its corners none.
    MeshTopologyStreams s = triangle();
    s.attributeMasks[0] = {1, 0, 1};
    EXPECT_EQ(decoded(s).records, (std::vector<std::int32_t>{0, -1, 1}));
}

TEST(DualMesh, RefusesStreamsThatDoNotFit) {
    const struct {
        const char* name;
        std::function<MeshTopologyStreams()> make;
    } cases[] = {
        {"a split offset of 0",
         [] {
             auto s = split();
             s.splitFaces = {0};
             return s;
         }},
        {"a split offset past the queue",
         [] {
             auto s = split();
             s.splitFaces = {4};
             return s;
         }},
        {"a split position past its face",
         [] {
             auto s = split();
             s.splitPositions = {2};
             return s;
         }},
        {"split faces run out",
         [] {
             auto s = split();
             s.splitFaces.clear();
             return s;
         }},
        {"split positions run out",
         [] {
             auto s = split();
             s.splitPositions.clear();
             return s;
         }},
        {"a split left over",
         [] {
             auto s = triangle();
             s.splitFaces = {1};
             s.splitPositions = {0};
             return s;
         }},
        {"groups not one per valence",
         [] {
             auto s = triangle();
             s.vertexGroups = {0};
             return s;
         }},
        {"flags not one per valence",
         [] {
             auto s = triangle();
             s.vertexFlags = {0, 0, 0};
             return s;
         }},
        {"valences run out",
         [] {
             auto s = twoTriangles();
             s.vertexValences = {3, 4};
             s.vertexGroups = {0, -1};
             return s;
         }},
        {"a face degree left over",
         [] {
             auto s = triangle();
             s.faceDegrees[0].push_back(2);
             return s;
         }},
        {"face degrees run out",
         [] {
             auto s = triangle();
             s.faceDegrees[0] = {2};
             return s;
         }},
        {"attribute masks run out",
         [] {
             auto s = triangle();
             s.attributeMasks[0] = {1, 1};
             return s;
         }},
        {"an attribute mask left over",
         [] {
             auto s = triangle();
             s.attributeMasks[2] = {1};
             return s;
         }},
        {"more mask bits than slots",
         [] {
             auto s = triangle();
             s.attributeMasks[0] = {1, 7, 1};
             return s;
         }},
        {"a negative degree",
         [] {
             auto s = triangle();
             s.faceDegrees[0] = {2, -2};
             return s;
         }},
        {"a polygon of one corner",
         [] {
             auto s = triangle();
             s.vertexValences = {3, 1};
             return s;
         }},
        {"high-degree masks run out",
         [] {
             auto s = triangle();
             s.faceDegrees[1] = {65};
             return s;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MeshCorners out;
        out.vertices = {9};
        ReadError why;
        EXPECT_FALSE(decodeDualMesh(c.make(), out, why));
        EXPECT_EQ(why.kind, ReadErrorKind::TopologyMalformed) << why.message();
        EXPECT_TRUE(out.vertices.empty());
    }
}

}  // namespace
}  // namespace jt

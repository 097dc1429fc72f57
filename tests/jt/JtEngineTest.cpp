/*
 * Reads the JT part files of one engine from the test data directory and checks the result on real
 * data: vertex and triangle counts, closed surfaces, size in millimetres, and input cut short. The
 * first two tests go through readFile and walk the meshes of the model it returns. The truncation
 * test hands byte prefixes to readBytes, and the last one opens the container itself and feeds
 * single elements to readShapeLod. Each test begins by skipping itself when the directory holds no
 * parts, so a checkout without the data still passes.
 */
#include "platform/jt/JtFile.h"
#include "tests/jt/JtDataFiles.h"
#include "platform/jt/JtReader.h"
#include "platform/jt/JtShapeLod.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using namespace jt;

namespace {

const std::string engineDir = std::string(JT_DATA_DIR) + "/engine/2_Cylinder_Engine";

// Gives bare file names: callers put engineDir and a slash in front before opening one.
std::vector<std::string> engineParts() {
    return filesIn(engineDir, ".jt");
}

using test::bytesOf;

// A macro and not a function, because GTEST_SKIP returns from the function it stands in; inside a
// helper it would leave only the helper and the test would run on.
#define SKIP_WITHOUT_ENGINE() \
    if (engineParts().empty()) GTEST_SKIP() << "the engine's JT files are absent from " << engineDir

struct Counts {
    std::size_t vertices = 0, triangles = 0;
};

// Adds up over all meshes of the model, so a part split into several meshes is compared by its
// totals.
Counts countsOf(const Model& model) {
    Counts c;
    for (const Mesh& m : model.meshes) c.vertices += m.vertexCount();
    c.triangles = model.triangleCount();
    return c;
}

/// Edges of the mesh with vertices welded by position: how many are used by one triangle only,
/// by more than two, or twice in the same direction (a flipped neighbour).
struct EdgeCheck {
    std::size_t open = 0, shared = 0, flipped = 0;
    double volume = 0;  ///< signed, of the triangles as they are wound
};

// Welds the vertices, counts each triangle side by its direction, then pairs every direction with
// its reverse. The volume is a sum of signed tetrahedra between the origin and each triangle; for
// a closed mesh it does not depend on where the origin lies, for an open one it does.
EdgeCheck checkEdges(const Mesh& m) {
    EdgeCheck check;
    // Positions must be exactly equal to be welded. Vertices repeated at one point, for instance
    // with different normals, would otherwise make the edges between their triangles look open.
    std::map<std::array<float, 3>, std::uint32_t> weld;
    std::vector<std::uint32_t> id(m.vertexCount());
    // The size is taken before the insertion, so a new position gets the next free id and a known
    // one keeps its own: positions P, Q, P give 0, 1, 0.
    for (std::size_t v = 0; v < id.size(); ++v)
        id[v] = weld.emplace(std::array<float, 3>{m.positions[v * 3], m.positions[v * 3 + 1], m.positions[v * 3 + 2]},
                             std::uint32_t(weld.size()))
                    .first->second;
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> directed;
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
        const float* p[3];
        for (int k = 0; k < 3; ++k) {
            // The remainder closes the triangle: sides 0-1, 1-2, 2-0. Two neighbours wound alike
            // run along their common edge in opposite directions, so each direction is counted
            // once.
            directed[{id[m.indices[t + k]], id[m.indices[t + (k + 1) % 3]]}]++;
            p[k] = &m.positions[m.indices[t + k] * 3];
        }
        // A sixth of the determinant of the three corners, in double to limit cancellation between
        // large terms. Corners (1,0,0), (0,1,0), (0,0,1) give +1/6; swapping two of them gives
        // -1/6.
        check.volume += (double(p[0][0]) * (double(p[1][1]) * p[2][2] - double(p[1][2]) * p[2][1]) -
                         double(p[0][1]) * (double(p[1][0]) * p[2][2] - double(p[1][2]) * p[2][0]) +
                         double(p[0][2]) * (double(p[1][0]) * p[2][1] - double(p[1][1]) * p[2][0])) /
                        6.0;
    }
    for (const auto& e : directed) {
        // An edge present in both directions is handled once, from its lower id; one that runs
        // only from high to low has no partner and must not be skipped.
        if (e.first.first > e.first.second && directed.count({e.first.second, e.first.first})) continue;
        const auto back = directed.find({e.first.second, e.first.first});
        // 2-5 and 5-2 once each make 2 uses, a closed edge; 2-5 alone makes 1, an open one. 2-5
        // twice with no 5-2 also makes 2, so only the flipped count reveals it.
        const int uses = e.second + (back == directed.end() ? 0 : back->second);
        if (uses == 1) ++check.open;
        if (uses > 2) ++check.shared;
        if (e.second > 1) ++check.flipped;
    }
    return check;
}

}  // namespace

TEST(JtEngine, EveryPartReadsWithItsCountsAndTheClosedOnesAreWatertight) {
    SKIP_WITHOUT_ENGINE();
    struct Case {
        const char* file;
        std::size_t vertices, triangles;
        bool closed;
    };
    // Finest level of detail; triangles with a repeated corner are not counted.
    const Case cases[] = {
        {"Cam_shaft_123_457_0_Parts.jt", 1382, 1366, false},
        {"Case_r_123_200_0_Parts.jt", 3678, 4959, false},
        {"Cylinder_1_123_100_0_Parts.jt", 8618, 9228, false},
        {"Cylinder_2_123_101_0_Parts.jt", 8618, 9228, false},
        {"Head_1_123_150_0_Parts.jt", 5366, 5698, false},
        {"Head_2_123_151_0_Parts.jt", 5476, 5852, false},
        {"Head_Nut_123_005_0_Parts.jt", 372, 360, true},
        {"Head_Stud_123_006_0_Parts.jt", 192, 188, true},
        {"Lifter_123_923_0_Parts.jt", 529, 862, false},
        {"Piston_123_844_0_Parts.jt", 3311, 4428, false},
        {"Piston_pin_123_845_0_Parts.jt", 264, 264, true},
        {"Rocker_Arm_123_600_0_Parts.jt", 1749, 3013, false},
        {"Rocker_Arm_Shaft_123_601_0_Parts.jt", 96, 92, true},
        {"Rocker_Arm_copy_123_602_0_Parts.jt", 1754, 3021, false},
        {"Rocker_Bolt_123_603_0_Parts.jt", 324, 308, true},
        {"Rocker_Mount_123_604_0_Parts.jt", 408, 380, false},
        {"Rocker_Mount_Cap_123_608_0_Parts.jt", 340, 324, true},
        {"Spark_Plug__0_Parts.jt", 1940, 2672, true},
        {"Spring_Link__0_Parts.jt", 956, 1696, false},
        {"Valve_123_700_0_Parts.jt", 294, 290, true},
        {"Valve_Cover_123_701_0_Parts.jt", 1422, 1659, false},
        {"Valve_Cover_copy__0_Main.jt", 1421, 1654, false},
        {"Valve_Spring_123_702_0_Parts.jt", 348, 348, true},
        {"Valve_Spring_Cap_123_704_0_Parts.jt", 624, 620, true},
        {"cam_gear_123_456_0_Parts.jt", 2470, 2572, true},
        {"crank_123_782_0_Parts.jt", 1553, 1880, false},
        {"crank_gear_123_783_0_Parts.jt", 670, 510, true},
        {"cylinder_bolt_pattern__0_Parts.jt", 240, 224, true},
        {"rod_123_699_0_Parts.jt", 1461, 1621, false},
    };
    // A part added to or removed from the directory fails here until the table has a row for each
    // file.
    ASSERT_EQ(engineParts().size(), sizeof cases / sizeof cases[0]);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const ReadResult result = readFile(engineDir + "/" + c.file);
        // An assertion ends the whole test, so parts after the first unreadable one are not tried.
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.version, "8.0");
        const Counts counts = countsOf(result.model);
        EXPECT_EQ(counts.vertices, c.vertices);
        EXPECT_EQ(counts.triangles, c.triangles);
        for (const Mesh& mesh : result.model.meshes) {
            // Both arrays hold three floats a vertex, so equal sizes mean one normal for each
            // vertex.
            ASSERT_EQ(mesh.normals.size(), mesh.positions.size());
            if (!c.closed) continue;
            // Each mesh is checked alone: a surface closed only by joining two meshes would show
            // open edges here.
            const EdgeCheck edges = checkEdges(mesh);
            EXPECT_EQ(edges.open, 0u);
            EXPECT_EQ(edges.shared, 0u);
            EXPECT_EQ(edges.flipped, 0u);
            EXPECT_GT(edges.volume, 0.0);  // wound outwards
        }
    }
}

// Checks the scale by bounding boxes. The shaft is 115 mm long; left in inches it would measure
// about 4.53, far outside the tolerance of 0.01.
TEST(JtEngine, PartsLandInMillimetres) {
    SKIP_WITHOUT_ENGINE();
    struct Case {
        const char* file;
        float low[3], high[3];
    };
    // Declared in inches; a bounding box in millimetres, to the quantisation's precision.
    const Case cases[] = {
        {"Rocker_Arm_Shaft_123_601_0_Parts.jt", {-49.679f, 456.664f, 0.f}, {-36.679f, 469.655f, 115.f}},
        {"Cylinder_1_123_100_0_Parts.jt", {-61.9357f, -38.4412f, -80.f}, {99.0643f, 151.559f, 80.0006f}},
        {"Piston_pin_123_845_0_Parts.jt", {-264.493f, 85.5974f, 0.f}, {-242.493f, 107.581f, 85.f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const ReadResult result = readFile(engineDir + "/" + c.file);
        ASSERT_TRUE(result.ok) << result.error;
        // The box starts inside out so that the first coordinate replaces both bounds. A model
        // without vertices keeps these values and fails the comparison.
        float low[3] = {1e30f, 1e30f, 1e30f}, high[3] = {-1e30f, -1e30f, -1e30f};
        for (const Mesh& m : result.model.meshes)
            for (std::size_t i = 0; i < m.positions.size(); ++i) {
                // Positions lie flat as x, y, z, so the remainder picks the axis: index 7 is the y
                // of vertex 2.
                low[i % 3] = std::min(low[i % 3], m.positions[i]);
                high[i % 3] = std::max(high[i % 3], m.positions[i]);
            }
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(low[k], c.low[k], 0.01f);
            EXPECT_NEAR(high[k], c.high[k], 0.01f);
        }
    }
}

TEST(JtEngine, EveryTruncationOfEveryPartIsRefused) {
    SKIP_WITHOUT_ENGINE();
    for (const std::string& name : engineParts()) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> whole = bytesOf(engineDir + "/" + name);
        // Stops one byte short of the full size, as the whole file is readable. Every length is
        // copied and read, so the time grows with the square of the file size.
        for (std::size_t length = 0; length < whole.size(); ++length) {
            // A copy of exactly `length` bytes, so that the sanitizer sees any read past it.
            const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + std::ptrdiff_t(length));
            const ReadResult result = readBytes(cut.data(), cut.size());
            ASSERT_FALSE(result.ok) << length;
            // A refused read must leave no partly built model behind.
            ASSERT_TRUE(result.model.nodes.empty());
        }
    }
}

TEST(JtEngine, ShapeElementsCutShortAreRefused) {
    SKIP_WITHOUT_ENGINE();
    // The table of contents guards whole files; inside a segment the element's own counts must.
    for (const std::string& name : engineParts()) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> whole = bytesOf(engineDir + "/" + name);
        File file;
        ReadError why;
        ASSERT_TRUE(file.open(whole.data(), whole.size(), why)) << why.message();
        for (const Segment& segment : file.allSegments()) {
            if (segment.type < 6 || segment.type > 16) continue;
            std::vector<std::uint8_t> storage;
            ByteReader elements;
            ASSERT_TRUE(file.elements(segment, storage, elements, why)) << why.message();
            const std::vector<std::uint8_t> all(elements.begin(), elements.begin() + elements.remaining());
            // Spreads the cuts so that each element gets fewer than a thousand: 100000 bytes go in
            // steps of 200, and below 500 bytes the quotient is 0 and is raised to 1, since a step
            // of 0 would never end.
            const std::size_t step = std::max<std::size_t>(1, all.size() / 500);
            for (std::size_t length = 21; length < all.size(); length += step) {
                std::vector<std::uint8_t> cut(all.begin(), all.begin() + std::ptrdiff_t(length));
                const std::int32_t claimed = std::int32_t(length - 4);  // the element claims what is left
                // The length field does not count its own four bytes, so a cut of 100 claims 96.
                // With the old length left in place, a check of that field alone could refuse the
                // cut before the inner counts are reached.
                std::memcpy(cut.data(), &claimed, 4);
                Mesh mesh;
                // A cut may be refused or accepted; an accepted one must still have every index
                // within its vertices.
                if (!readShapeLod(ByteReader(cut.data(), cut.size(), false), mesh, why)) continue;
                for (std::uint32_t index : mesh.indices) ASSERT_LT(index, mesh.vertexCount()) << length;
            }
        }
    }
}

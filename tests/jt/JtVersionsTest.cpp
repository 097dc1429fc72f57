// One model written by JT 8.x, 9.5 and 10.x must read into the same shapes whatever the version:
// the same placements, the same triangles (less the 8.x strips' triangles that repeat a corner),
// the same boxes in millimetres within the quantisation. The files are test data beside the
// project; the tests say that they skip when it is absent.
#include "platform/jt/JtFile.h"
#include "platform/jt/JtReader.h"
#include "platform/jt/JtSceneGraph.h"
#include "tests/jt/JtDataFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace jt;

namespace {

using test::bytesOf;
using test::versionsDir;

using Box = std::array<double, 6>;  // min x, y, z, max x, y, z

Box emptyBox() {
    return {HUGE_VAL, HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
}

void grow(Box& box, const double p[3]) {
    for (int k = 0; k < 3; ++k) {
        box[k] = std::min(box[k], p[k]);
        box[k + 3] = std::max(box[k + 3], p[k]);
    }
}

/// The triangles of `mesh` whose corners lie at three different places: a strip of 8.x may repeat
/// a corner's position under another vertex, which later versions do not write.
std::size_t properTriangles(const Mesh& mesh) {
    std::size_t count = 0;
    for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
        const float* p[3];
        for (int k = 0; k < 3; ++k) p[k] = &mesh.positions[mesh.indices[t + k] * 3];
        auto same = [](const float* a, const float* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; };
        if (!same(p[0], p[1]) && !same(p[1], p[2]) && !same(p[0], p[2])) ++count;
    }
    return count;
}

/// One shape where it is placed: its triangles and the box of the corners they use, in the
/// model's space (millimetres).
struct Placement {
    std::size_t triangles = 0;
    Box box = emptyBox();
};

void place(const Model& model, std::uint32_t index, const std::array<double, 16>& parent, std::vector<Placement>& out) {
    const Node& node = model.nodes[index];
    std::array<double, 16> m = parent;
    if (node.hasMatrix) {
        // Row vectors: p' = p * node * parent.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                double sum = 0;
                for (int k = 0; k < 4; ++k) sum += double(node.matrix[r * 4 + k]) * parent[k * 4 + c];
                m[r * 4 + c] = sum;
            }
    }
    if (node.mesh >= 0) {
        const Mesh& mesh = model.meshes[std::size_t(node.mesh)];
        Placement p;
        p.triangles = properTriangles(mesh);
        for (std::uint32_t i : mesh.indices) {
            const float* v = &mesh.positions[i * 3];
            double world[3];
            for (int c = 0; c < 3; ++c) world[c] = v[0] * m[c] + v[1] * m[4 + c] + v[2] * m[8 + c] + m[12 + c];
            grow(p.box, world);
        }
        out.push_back(p);
    }
    for (std::uint32_t child : node.children) place(model, child, m, out);
}

std::vector<Placement> placements(const Model& model) {
    std::vector<Placement> out;
    if (!model.nodes.empty()) place(model, 0, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, out);
    std::sort(out.begin(), out.end(), [](const Placement& a, const Placement& b) {
        return a.triangles != b.triangles ? a.triangles < b.triangles : a.box < b.box;
    });
    return out;
}

struct ModelFiles {
    const char* model;
    std::vector<const char*> files;  // the 8.x file first
    std::size_t shapes, triangles;   // of the finest level, each shape counted once
};

const ModelFiles models[] = {
    {"butterfly valve", {"butterflyvalve_v8.0.jt", "butterflyvalve_v9.5.jt", "butterflyvalve_v10.0.jt"}, 9, 9499},
    {"example block", {"example_block_jt8.1.jt", "example_block_jt9.5.jt", "example_block_jt10.3.jt"}, 1, 12},
    {"box", {"Quader_12Dreiecke_9.5.jt"}, 1, 12},
};

}  // namespace

TEST(JtVersions, EveryVersionOfAModelGivesTheSameShapesInTheSamePlaces) {
    SKIP_WITHOUT_VERSIONS();
    for (const ModelFiles& m : models) {
        std::vector<Placement> first;
        for (const char* file : m.files) {
            SCOPED_TRACE(file);
            const ReadResult result = readFile(versionsDir + "/" + file);
            ASSERT_TRUE(result.ok) << result.error;
            std::size_t triangles = 0;
            for (const Mesh& mesh : result.model.meshes) {
                triangles += properTriangles(mesh);
                EXPECT_EQ(mesh.normals.size(), mesh.positions.size());
                for (std::uint32_t i : mesh.indices) ASSERT_LT(i, mesh.vertexCount());
            }
            EXPECT_EQ(result.model.meshes.size(), m.shapes);
            EXPECT_EQ(triangles, m.triangles);
            const std::vector<Placement> here = placements(result.model);
            if (first.empty()) {
                first = here;
                continue;
            }
            ASSERT_EQ(here.size(), first.size());
            for (std::size_t i = 0; i < here.size(); ++i) {
                EXPECT_EQ(here[i].triangles, first[i].triangles) << "placement " << i;
                // Within the quantisation: a thousandth of the placement's size, and a micrometre.
                double size = 0;
                for (int k = 0; k < 3; ++k) size = std::max(size, first[i].box[k + 3] - first[i].box[k]);
                for (int k = 0; k < 6; ++k)
                    EXPECT_NEAR(here[i].box[k], first[i].box[k], 1e-3 * size + 1e-3) << "placement " << i << " " << k;
            }
        }
    }
}

TEST(JtVersions, EveryTruncationOfEveryFileIsRefusedOrRead) {
    SKIP_WITHOUT_VERSIONS();
    for (const std::string& name : filesIn(versionsDir, ".jt")) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> bytes = bytesOf(versionsDir + "/" + name);
        for (std::size_t size = 0; size < bytes.size(); ++size) {
            const ReadResult result = readBytes(bytes.data(), size);
            if (!result.ok) {
                EXPECT_FALSE(result.error.empty());
                EXPECT_TRUE(result.model.nodes.empty());
            }
        }
    }
}

TEST(JtVersions, EveryScenegraphCutShortIsRefused) {
    SKIP_WITHOUT_VERSIONS();
    for (const std::string& name : filesIn(versionsDir, ".jt")) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> bytes = bytesOf(versionsDir + "/" + name);
        File file;
        ReadError why;
        ASSERT_TRUE(file.open(bytes.data(), bytes.size(), why)) << why.message();
        const Segment* lsg = file.find(file.sceneGraphSegment());
        ASSERT_NE(lsg, nullptr);
        std::vector<std::uint8_t> storage;
        ByteReader elements;
        ASSERT_TRUE(file.elements(*lsg, storage, elements, why)) << why.message();
        SceneGraph whole;
        ASSERT_TRUE(readSceneGraph(elements, whole, why, file.formatVersion())) << why.message();
        const std::vector<std::uint8_t> text(elements.begin(), elements.begin() + elements.remaining());
        for (std::size_t size = 0; size < text.size(); ++size) {
            SceneGraph graph;
            why = ReadError();
            EXPECT_FALSE(
                readSceneGraph(ByteReader(text.data(), size, file.isBigEndian()), graph, why, file.formatVersion()))
                << size;
            EXPECT_TRUE(why.kind == ReadErrorKind::Truncated || why.kind == ReadErrorKind::CountPastBytes)
                << size << ": " << nameOf(why.kind) << ": " << why.message();
        }
    }
}

TEST(JtVersions, TheVerticesAShapeDeclaresCountAgainstTheFileBeforeTheyAreDecoded) {
    SKIP_WITHOUT_VERSIONS();
    for (const char* file : {"butterflyvalve_v8.0.jt", "butterflyvalve_v9.5.jt", "butterflyvalve_v10.0.jt"}) {
        SCOPED_TRACE(file);
        ReadOptions options;
        options.maxTriangles = 100;
        const ReadResult result = readFile(versionsDir + "/" + file, options);
        EXPECT_FALSE(result.ok);
        // Refused while its shape segment is read, not after its shapes are counted.
        EXPECT_EQ(result.failure.kind, ReadErrorKind::BoundExceeded) << result.error;
        EXPECT_GE(result.failure.segmentType, 0) << result.error;
        EXPECT_LE(result.failure.limit, 100u) << result.error;
        EXPECT_GT(result.failure.count, std::int64_t(result.failure.limit)) << result.error;
    }
}

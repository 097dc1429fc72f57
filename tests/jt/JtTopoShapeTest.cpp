// The topologically compressed shapes of JT 9.5 and 10.x files: their triangles, as wound and
// with their normals, are the 8.x file's of the same model within the quantisation, and a shape
// element cut short or damaged is refused or read whole, never past its bytes. The files are
// test data beside the project; the tests say that they skip when it is absent.
#include "platform/jt/JtFile.h"
#include "platform/jt/JtReader.h"
#include "platform/jt/JtShapeLod.h"
#include "tests/jt/JtDataFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using namespace jt;

namespace {

using test::bytesOf;
using test::versionsDir;

using Point = std::array<double, 3>;

Point pointOf(const std::vector<float>& values, std::size_t i) {
    return {values[i * 3], values[i * 3 + 1], values[i * 3 + 2]};
}

double distance(const Point& a, const Point& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

/// A mesh with its vertices welded by position: the places, the normals met at each, and each
/// triangle as three places, turned so that the least comes first (the winding kept).
struct Welded {
    std::vector<Point> places;
    std::vector<std::vector<Point>> normals;
    std::vector<std::uint32_t> placeOf;  // per vertex
    Point low{HUGE_VAL, HUGE_VAL, HUGE_VAL}, high{-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
};

Welded weld(const Mesh& mesh) {
    Welded w;
    std::map<Point, std::uint32_t> at;
    for (std::size_t v = 0; v < mesh.vertexCount(); ++v) {
        const Point p = pointOf(mesh.positions, v);
        const auto found = at.emplace(p, std::uint32_t(w.places.size()));
        if (found.second) {
            w.places.push_back(p);
            w.normals.emplace_back();
        }
        w.placeOf.push_back(found.first->second);
        w.normals[found.first->second].push_back(pointOf(mesh.normals, v));
        for (int k = 0; k < 3; ++k) {
            w.low[k] = std::min(w.low[k], p[k]);
            w.high[k] = std::max(w.high[k], p[k]);
        }
    }
    return w;
}

/// The triangles of `mesh` as places of `places` (its vertex v at places[v]), those with a
/// repeated place left out, sorted.
std::vector<std::array<std::uint32_t, 3>> trianglesAt(const Mesh& mesh, const std::vector<std::uint32_t>& places) {
    std::vector<std::array<std::uint32_t, 3>> out;
    for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
        std::array<std::uint32_t, 3> c{places[mesh.indices[t]], places[mesh.indices[t + 1]],
                                       places[mesh.indices[t + 2]]};
        if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) continue;
        std::rotate(c.begin(), std::min_element(c.begin(), c.end()), c.end());
        out.push_back(c);
    }
    std::sort(out.begin(), out.end());
    return out;
}

/// The shape of `reference` that `mesh` is: the one of as many triangles whose box is nearest.
const Mesh* counterpart(const Mesh& mesh, const std::vector<Mesh>& reference) {
    const Welded here = weld(mesh);
    const std::size_t triangles = trianglesAt(mesh, here.placeOf).size();
    const Mesh* best = nullptr;
    double nearest = HUGE_VAL;
    for (const Mesh& other : reference) {
        const Welded there = weld(other);
        if (trianglesAt(other, there.placeOf).size() != triangles) continue;
        const double d = distance(here.low, there.low) + distance(here.high, there.high);
        if (d < nearest) {
            nearest = d;
            best = &other;
        }
    }
    return best;
}

struct ModelFiles {
    const char* reference;  // the 8.x file
    std::vector<const char*> files;
};

const ModelFiles models[] = {
    {"butterflyvalve_v8.0.jt", {"butterflyvalve_v9.5.jt", "butterflyvalve_v10.0.jt"}},
    {"example_block_jt8.1.jt", {"example_block_jt9.5.jt", "example_block_jt10.3.jt"}},
};

/// The shape elements of a file's shape LOD segments.
std::vector<std::vector<std::uint8_t>> shapeElements(const std::vector<std::uint8_t>& bytes, FileVersion& version) {
    std::vector<std::vector<std::uint8_t>> out;
    File file;
    ReadError why;
    EXPECT_TRUE(file.open(bytes.data(), bytes.size(), why)) << why.message();
    version = file.formatVersion();
    for (const Segment& segment : file.allSegments()) {
        if (segment.type < 6 || segment.type > 16) continue;
        std::vector<std::uint8_t> storage;
        ByteReader elements;
        EXPECT_TRUE(file.elements(segment, storage, elements, why)) << why.message();
        out.emplace_back(elements.begin() + elements.position(),
                         elements.begin() + elements.position() + elements.remaining());
    }
    return out;
}

bool sameMesh(const Mesh& a, const Mesh& b) {
    return a.positions == b.positions && a.normals == b.normals && a.indices == b.indices;
}

}  // namespace

TEST(JtTopoShape, TrianglesWindingAndNormalsAreThoseOfThe8xFile) {
    SKIP_WITHOUT_VERSIONS();
    for (const ModelFiles& m : models) {
        const ReadResult reference = readFile(versionsDir + "/" + m.reference);
        ASSERT_TRUE(reference.ok) << reference.error;
        for (const char* file : m.files) {
            SCOPED_TRACE(file);
            const ReadResult result = readFile(versionsDir + "/" + file);
            ASSERT_TRUE(result.ok) << result.error;
            ASSERT_EQ(result.model.meshes.size(), reference.model.meshes.size());
            for (const Mesh& mesh : result.model.meshes) {
                const Mesh* other = counterpart(mesh, reference.model.meshes);
                ASSERT_NE(other, nullptr);
                const Welded here = weld(mesh), there = weld(*other);
                // Within the quantisation: a thousandth of the shape's size, and a micrometre.
                const double tolerance = 1e-3 * std::max({there.high[0] - there.low[0], there.high[1] - there.low[1],
                                                          there.high[2] - there.low[2]}) +
                                         1e-3;
                // Each place of this mesh as the nearest of the reference's, looked for among those
                // whose x lies within the tolerance.
                std::vector<std::uint32_t> byX(there.places.size());
                for (std::uint32_t q = 0; q < byX.size(); ++q) byX[q] = q;
                std::sort(byX.begin(), byX.end(),
                          [&](std::uint32_t a, std::uint32_t b) { return there.places[a][0] < there.places[b][0]; });
                std::vector<std::uint32_t> placeOf(mesh.vertexCount());
                std::size_t far = 0, bent = 0;
                for (std::size_t v = 0; v < mesh.vertexCount(); ++v) {
                    const Point p = pointOf(mesh.positions, v);
                    auto q = std::lower_bound(byX.begin(), byX.end(), p[0] - tolerance,
                                              [&](std::uint32_t a, double x) { return there.places[a][0] < x; });
                    double nearest = HUGE_VAL;
                    for (; q != byX.end() && there.places[*q][0] <= p[0] + tolerance; ++q)
                        if (distance(p, there.places[*q]) < nearest) {
                            nearest = distance(p, there.places[*q]);
                            placeOf[v] = *q;
                        }
                    if (nearest > tolerance) {
                        ++far;
                        continue;
                    }
                    // The normal from the file is one the reference has at that place.
                    const Point n = pointOf(mesh.normals, v);
                    double best = -1;
                    for (const Point& o : there.normals[placeOf[v]])
                        best = std::max(best, n[0] * o[0] + n[1] * o[1] + n[2] * o[2]);
                    if (best < 0.99) ++bent;
                }
                EXPECT_EQ(far, 0u);
                EXPECT_EQ(bent, 0u);
                EXPECT_EQ(here.places.size(), there.places.size());
                EXPECT_EQ(trianglesAt(mesh, placeOf), trianglesAt(*other, there.placeOf));
            }
        }
    }
}

TEST(JtTopoShape, ShapeElementsCutShortAreRefusedOrReadWhole) {
    SKIP_WITHOUT_VERSIONS();
    for (const char* name :
         {"butterflyvalve_v9.5.jt", "butterflyvalve_v10.0.jt", "example_block_jt9.5.jt", "example_block_jt10.3.jt"}) {
        SCOPED_TRACE(name);
        FileVersion version;
        std::vector<std::vector<std::uint8_t>> elements = shapeElements(bytesOf(versionsDir + "/" + name), version);
        ASSERT_FALSE(elements.empty());
        // The smallest shape, cut at every byte; its element, and in 10.x the mesh element inside
        // it, claim what is left.
        const std::vector<std::uint8_t>& all = *std::min_element(
            elements.begin(), elements.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
        Mesh whole;
        ReadError why;
        ASSERT_TRUE(readShapeLod(ByteReader(all.data(), all.size(), false), whole, why, version)) << why.message();
        ASSERT_FALSE(whole.empty());
        // Refused up to the end of the normals, then read whole: only the fields after them (flags,
        // versions, the end of the segment) may be missing.
        std::size_t firstRead = all.size();
        for (std::size_t length = 0; length < all.size(); ++length) {
            std::vector<std::uint8_t> cut(all.begin(), all.begin() + std::ptrdiff_t(length));
            const std::size_t nested = 4 + 16 + 1 + 4 + 2 + 8;  // after the element's header, versions and bindings
            for (std::size_t at : {std::size_t(0), nested})
                if ((at == 0 || version.major >= 10) && length >= at + 4) {
                    const std::int32_t claimed = std::int32_t(length - at - 4);
                    std::memcpy(cut.data() + at, &claimed, 4);
                }
            Mesh mesh;
            why = ReadError();
            if (readShapeLod(ByteReader(cut.data(), cut.size(), false), mesh, why, version)) {
                EXPECT_TRUE(sameMesh(mesh, whole)) << length;
                firstRead = std::min(firstRead, length);
                continue;
            }
            EXPECT_LT(length, firstRead) << "refused after a shorter cut was read";
            // Bytes that end early are said to: a read past them or a count they cannot hold.
            EXPECT_TRUE(why.kind == ReadErrorKind::Truncated || why.kind == ReadErrorKind::CountPastBytes)
                << length << ": " << nameOf(why.kind) << ": " << why.message();
            EXPECT_TRUE(mesh.empty() && mesh.positions.empty()) << length;
        }
        EXPECT_GT(firstRead + 80, all.size());
    }
}

TEST(JtTopoShape, DamagedShapeElementsGiveIndicesInsideTheirVertices) {
    SKIP_WITHOUT_VERSIONS();
    for (const char* name : {"butterflyvalve_v9.5.jt", "butterflyvalve_v10.0.jt"}) {
        SCOPED_TRACE(name);
        FileVersion version;
        std::vector<std::vector<std::uint8_t>> elements = shapeElements(bytesOf(versionsDir + "/" + name), version);
        ASSERT_FALSE(elements.empty());
        std::vector<std::uint8_t> all = *std::min_element(
            elements.begin(), elements.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
        for (std::size_t at = 0; at < all.size(); ++at)
            for (std::uint8_t flip : {0x01, 0x80, 0xff}) {
                all[at] ^= flip;
                Mesh mesh;
                ReadError why;
                if (readShapeLod(ByteReader(all.data(), all.size(), false), mesh, why, version)) {
                    ASSERT_EQ(mesh.normals.size(), mesh.positions.size()) << at;
                    for (std::uint32_t index : mesh.indices) ASSERT_LT(index, mesh.vertexCount()) << at;
                } else {
                    EXPECT_NE(why.kind, ReadErrorKind::None) << at;
                }
                all[at] ^= flip;
            }
    }
}

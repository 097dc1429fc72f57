/*
 * Builds small JT files in memory, hands them to the reader and checks the model, the notes and
 * the failure that come back. PartLayout describes one part file and partFile turns it into bytes;
 * a test changes a field before the build, or patches the bytes after it, to bring about one
 * outcome. Three outcomes are kept apart: a full model, a model with notes on the branches left
 * out, and a refusal with one failure and an empty model. Assemblies are read through a map that
 * plays the disk, and through real folders where links and file sizes matter. The strip, polyline,
 * unit and xz helpers are also called directly.
 */
#include "JtTestFiles.h"

#include "platform/jt/JtFile.h"
#include "platform/jt/JtReader.h"
#include "platform/jt/JtShapeLod.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>

using namespace jt;
using namespace jt::test;

namespace {

/// What the small part file holds; a case changes a field to make one fault.
struct PartLayout {
    // Used for the scene graph, the shape segments and the file header alike, so a file has one
    // byte order throughout.
    bool bigEndian = false;
    // Applies to the scene graph segment only; the shape segments are added without it.
    bool compress = true;
    // Goes into the file header alone: partFile does not pass it to the scene graph writer.
    // Another version here therefore suits tests of refusal, while a readable file of another
    // version needs a writer made for it.
    std::string version = "Version 8.1 JT";
    std::string units = "Inches";
    // Two strips, vertices 0 to 3 and 4 to 7. The first is a quad of two triangles. In the second,
    // vertices 4 and 5 coincide, so its first triangle has no area and drops out, leaving one.
    // That makes three triangles over seven distinct vertices.
    StripShape fine{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}},
                    {0, 4, 8}};
    // One triangle, so that reading this level by mistake, instead of the fine one or beside it,
    // would change the counts.
    StripShape coarse{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 3}};
    // The children of group 3. Naming 3 itself here makes a cycle.
    std::vector<std::int32_t> groupChildren{4};
    // When false, shape 4 still refers to its segment but the table of contents does not list it.
    bool shapeSegmentListed = true;
    // In the file's units, not in millimetres; the y and z parts are fixed at 2 and 3.
    float translationX = 1;
};

/// partition 0 -> part 1 (name, units) -> range LOD 2 -> {group 3 (material, translation) -> shape 4,
/// shape 5 (the coarser level, never shown)}.
std::vector<std::uint8_t> partFile(const PartLayout& layout) {
    SceneGraphWriter g(layout.bigEndian);
    g.group(type::partitionNode, 0, {1}, {}, "part.jt");
    g.group(partNode, 1, {2});
    // The order of the children matters: the finer level comes first and is the one the reader
    // must take.
    g.group(type::rangeLodNode, 2, {3, 5});
    // Material and translation hang on the group and not on the shape, so the shape has to get its
    // material from above.
    g.group(groupNode, 3, layout.groupChildren, {10, 11});
    g.triStripShape(4);
    g.triStripShape(5);
    g.material(10, {0.2f, 0.4f, 0.6f});
    g.translation(11, layout.translationX, 2, 3);
    g.stringProperty(1, "JT_PROP_NAME", "Bracket");
    // Empty units write no property at all, which is not the same as naming units the reader does
    // not know.
    if (!layout.units.empty()) g.stringProperty(1, "JT_PROP_MEASUREMENT_UNITS", layout.units);
    g.stringProperty(4, "JT_PROP_NAME", "Bracket shape");
    g.shapeSegment(4, segmentId(1));
    g.shapeSegment(5, segmentId(2));
    FileWriter file(layout.bigEndian, layout.version);
    file.addSegment(segmentId(0), 1, g.finish(), layout.compress);
    if (layout.shapeSegmentListed) file.addSegment(segmentId(1), 7, triStripLod(layout.fine, layout.bigEndian));
    // The coarse level goes into a segment of type 8 and the fine one into type 7, so a failure
    // that reports type 7 lies in the fine shape.
    file.addSegment(segmentId(2), 8, triStripLod(layout.coarse, layout.bigEndian));
    return file.build(segmentId(0));
}

/// An assembly file whose root group holds one partition for each of `names`.
std::vector<std::uint8_t> partitionsOf(const std::vector<std::string>& names) {
    SceneGraphWriter g;
    g.group(type::partitionNode, 0, {1});
    std::vector<std::int32_t> children;
    // Ids start at 10 to stay clear of the root partition 0 and the group 1. The same sum gives
    // the partitions their ids below, and the two must match.
    for (std::size_t i = 0; i < names.size(); ++i) children.push_back(std::int32_t(10 + i));
    g.group(groupNode, 1, children);
    for (std::size_t i = 0; i < names.size(); ++i) g.group(type::partitionNode, std::int32_t(10 + i), {}, {}, names[i]);
    FileWriter file;
    file.addSegment(segmentId(0), 1, g.finish(), true);
    return file.build(segmentId(0));
}

// Passes no file source and no folder, so it suits files that stand alone.
ReadResult read(const std::vector<std::uint8_t>& bytes, const ReadOptions& options = ReadOptions()) {
    return readBytes(bytes.data(), bytes.size(), options);
}

// Gives the first node of that name, or null. The pointer leads into the model's own list, so the
// model must outlive it and not grow meanwhile.
const Node* named(const Model& model, const std::string& name) {
    for (const Node& node : model.nodes)
        if (node.name == name) return &node;
    return nullptr;
}

}  // namespace

TEST(JtReader, ReadsFinestLevelWithUnitsMaterialAndTransformInEitherByteOrder) {
    for (bool bigEndian : {false, true})
        for (bool compress : {false, true}) {
            SCOPED_TRACE(std::string(bigEndian ? "big" : "little") + (compress ? ", deflated" : ", plain"));
            PartLayout layout;
            layout.bigEndian = bigEndian;
            layout.compress = compress;
            const ReadResult result = read(partFile(layout));
            ASSERT_TRUE(result.ok) << result.error;
            EXPECT_EQ(result.version, "8.1");
            const Model& model = result.model;
            // Two triangles of the quad, one of the strip with a repeated corner; the coarse level is not read.
            ASSERT_EQ(model.meshes.size(), 1u);
            // Two from the quad and one from the second strip. Four would mean the coarse level
            // was read as well.
            EXPECT_EQ(model.triangleCount(), 3u);
            const Mesh& mesh = model.meshes[0];
            // Eight vertices are written, and the two that coincide become one.
            EXPECT_EQ(mesh.vertexCount(), 7u);
            EXPECT_FLOAT_EQ(mesh.positions[3], 25.4f);  // inches to millimetres
            ASSERT_EQ(mesh.normals.size(), mesh.positions.size());
            EXPECT_FLOAT_EQ(mesh.normals[2], 1.f);  // computed: both quad triangles face +z
            // The second triangle of strip 0, 1, 2, 3 is 2, 1, 3 and not 1, 2, 3: every other
            // triangle of a strip swaps two corners to keep facing the same way.
            EXPECT_EQ(std::vector<std::uint32_t>(mesh.indices.begin(), mesh.indices.begin() + 6),
                      (std::vector<std::uint32_t>{0, 1, 2, 2, 1, 3}));

            const Node* part = named(model, "Bracket");
            ASSERT_NE(part, nullptr);
            const Node* shape = named(model, "Bracket shape");
            ASSERT_NE(shape, nullptr);
            EXPECT_EQ(shape->mesh, 0);
            // The material belongs to group 3, so a valid index here shows that it came down to
            // the shape.
            ASSERT_GE(shape->material, 0);
            const Material& material = model.materials[std::size_t(shape->material)];
            EXPECT_FLOAT_EQ(material.diffuse[1], 0.4f);
            // Ambient colour and transparency are not given by partFile, which sets the diffuse
            // colour alone; these values come from the test's file writer.
            EXPECT_FLOAT_EQ(material.ambient[2], 0.1f);
            EXPECT_FLOAT_EQ(material.transparency, 0.25f);
            int moved = 0;
            for (const Node& node : model.nodes)
                if (node.hasMatrix) {
                    ++moved;
                    // Elements 12 to 14 hold the translation: 1 inch is 25.4 mm and 3 inches are
                    // 76.2. Element 0 must stay 1, because the vertices are already in millimetres
                    // and a scale here would apply the units twice.
                    EXPECT_FLOAT_EQ(node.matrix[12], 25.4f);
                    EXPECT_FLOAT_EQ(node.matrix[14], 76.2f);
                    EXPECT_FLOAT_EQ(node.matrix[0], 1.f);
                }
            EXPECT_EQ(moved, 1);
        }
}

TEST(JtReader, KnowsTheCommonUnits) {
    EXPECT_DOUBLE_EQ(millimetresPer("Inches"), 25.4);
    EXPECT_DOUBLE_EQ(millimetresPer("Millimeters"), 1.0);
    EXPECT_DOUBLE_EQ(millimetresPer("meter"), 1000.0);
    EXPECT_DOUBLE_EQ(millimetresPer("Feet"), 304.8);
    // Zero means the units are unknown. It is a mark, not a factor.
    EXPECT_DOUBLE_EQ(millimetresPer("furlongs"), 0.0);
    PartLayout layout;
    layout.units = "furlongs";  // unknown units leave the coordinates as they are
    const ReadResult result = read(partFile(layout));
    ASSERT_TRUE(result.ok) << result.error;
    // Had the zero been multiplied in, every vertex would have collapsed to the origin.
    EXPECT_FLOAT_EQ(result.model.meshes[0].positions[3], 1.f);
}

TEST(JtReader, ReadsTheSceneGraphOfEveryVersionInEitherByteOrder) {
    // partition 0 -> group 1 "top" -> switch 2 -> {group 3 "a", group 4 "b" (moved, material), group 5 "c"};
    // the switch shows the child it selects, or none.
    struct Selection {
        std::int32_t selected;
        const char* shown;
    };
    // The selection counts children from zero. With three children, 0 to 2 are valid; -1 and 3
    // fall on either side and must show nothing, without failing the file.
    const Selection selections[] = {{1, "b"}, {0, "a"}, {-1, nullptr}, {3, nullptr}};
    for (const char* version :
         {"Version 8.1 JT", "Version 9.0 JT", "Version 9.5 JT", "Version 10.0 JT", "Version 10.5 JT"})
        for (bool bigEndian : {false, true})
            for (const Selection& s : selections) {
                SCOPED_TRACE(std::string(version) + (bigEndian ? ", big-endian, " : ", little-endian, ") +
                             std::to_string(s.selected));
                // The writer gets the same version as the file header below, because the elements
                // are laid out by version; a mismatch would test neither.
                SceneGraphWriter g(bigEndian, versionOf(version));
                g.group(type::partitionNode, 0, {1}, {}, "top.jt");
                g.group(groupNode, 1, {2});
                g.group(type::switchNode, 2, {3, 4, 5}, {}, std::string(), 0, s.selected);
                g.group(groupNode, 3, {});
                g.group(groupNode, 4, {}, {10, 11});
                g.group(groupNode, 5, {});
                g.material(10, {0.2f, 0.4f, 0.6f});
                g.translation(11, 1, 2, 3);
                g.stringProperty(1, "JT_PROP_NAME", "top");
                // The units sit on the root partition and not on a part, so this also checks that
                // they reach nodes further down.
                g.stringProperty(0, "JT_PROP_MEASUREMENT_UNITS", "Centimeters");
                // Turns the letter into the node id: 'a' is 3, 'b' is 4, 'c' is 5.
                for (const char* name : {"a", "b", "c"}) g.stringProperty(name[0] - 'a' + 3, "JT_PROP_NAME", name);
                FileWriter file(bigEndian, version);
                file.addSegment(segmentId(0), 1, g.finish(), true);
                const std::vector<std::uint8_t> bytes = file.build(segmentId(0));
                const ReadResult result = read(bytes);
                ASSERT_TRUE(result.ok) << result.error;
                EXPECT_NE(named(result.model, "top"), nullptr);
                for (const char* name : {"a", "b", "c"}) {
                    const Node* node = named(result.model, name);
                    // A child that is not selected must be missing from the model, not merely
                    // hidden. The null test comes first because a string cannot be made from a
                    // null pointer.
                    EXPECT_EQ(node != nullptr, s.shown && std::string(s.shown) == name) << name;
                    if (node && std::string(name) == "b") {
                        EXPECT_TRUE(node->hasMatrix);
                        // 1 cm is 10 mm, and the z part of 3 cm is 30 mm.
                        EXPECT_FLOAT_EQ(node->matrix[12], 10.f);  // centimetres
                        EXPECT_FLOAT_EQ(node->matrix[14], 30.f);
                    }
                }
            }
}

TEST(JtReader, CutsStripsIntoTrianglesOfOneWinding) {
    struct Case {
        const char* what;
        // The strips are boundaries: strip i runs from strips[i] up to, but not including,
        // strips[i + 1]. So {0, 3, 5} is two strips, of three vertices and of two.
        std::vector<std::int32_t> strips, vertices;
        std::size_t positions;
        bool ok;
        std::vector<std::uint32_t> triangles;
    };
    // In the joined case, vertices 0, 1, 2, 2, 3, 4 give four windows of three. The first is kept,
    // the next two repeat a corner and are dropped, and the fourth, 2, 3, 4, is turned to 3, 2, 4
    // because it stands at an odd place. The dropped windows still count for the turning;
    // otherwise the winding would flip after a join. A strip of two vertices is valid and gives no
    // triangle.
    const Case cases[] = {
        {"one strip of five", {0, 5}, {0, 1, 2, 3, 4}, 5, true, {0, 1, 2, 2, 1, 3, 2, 3, 4}},
        {"two strips, the second too short", {0, 3, 5}, {0, 1, 2, 3, 4}, 5, true, {0, 1, 2}},
        {"a repeated corner joins strips", {0, 6}, {0, 1, 2, 2, 3, 4}, 5, true, {0, 1, 2, 3, 2, 4}},
        {"no strips", {}, {}, 0, true, {}},
        {"an end past the vertices", {0, 6}, {0, 1, 2}, 3, false, {}},
        {"strips going backwards", {3, 0}, {0, 1, 2}, 3, false, {}},
        {"a negative start", {-1, 2}, {0, 1, 2}, 3, false, {}},
        {"an index past the positions", {0, 3}, {0, 1, 7}, 3, false, {}},
        {"a negative index", {0, 3}, {0, -1, 2}, 3, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint32_t> triangles;
        EXPECT_EQ(triangulateStrips(c.strips, c.vertices, c.positions, triangles), c.ok);
        // After a refusal the contents of the output are left open, so they are not compared.
        if (c.ok) {
            EXPECT_EQ(triangles, c.triangles);
        }
    }
}

TEST(JtReader, RefusesBadFilesWithOneReasonAndNothingElse) {
    using Bytes = std::vector<std::uint8_t>;
    struct Case {
        const char* what;
        // Changes the description before the file is built; for faults that a well-formed
        // container can carry. Null when the fault is made in the bytes.
        std::function<void(PartLayout&)> layout;
        // Patches the finished bytes; for faults the writer would not produce. Null when the
        // layout holds the fault.
        std::function<void(Bytes&)> bytes;
        ReadErrorKind kind;
        int segmentType;  ///< the type of the segment the fault is said to lie in; -1 for none
    };
    // Copies in the host's byte order, which agrees with the little-endian file built here when
    // the host is little-endian too.
    auto setI32 = [](Bytes& b, std::size_t at, std::uint32_t v) { std::memcpy(&b[at], &v, 4); };
    // The four bytes at 85 in the header say where the table of contents starts. One case below
    // overwrites them directly; others go through them to reach the table.
    auto tocAt = [](const Bytes& b) {
        std::uint32_t at;
        std::memcpy(&at, &b[85], 4);
        return std::size_t(at);
    };
    // The table of contents begins with its count. The first entry follows with 16 bytes of id and
    // 4 of offset, so 4 + 16 + 4 = 24 is where the length of the scene graph segment lies. A count
    // of 0xffffffff reads as -1 and is malformed, while 0x10000000 is a proper number with too few
    // bytes behind it, hence the two kinds. Removing one byte from the end is enough to hurt the
    // table, as it is written last. A segment type is expected only where the fault can be laid to
    // one segment.
    const Case cases[] = {
        // versions and header
        {"version 11", [](PartLayout& s) { s.version = "Version 11.0 JT"; }, nullptr, ReadErrorKind::UnsupportedVersion,
         -1},
        {"version 7", [](PartLayout& s) { s.version = "Version 7.0 JT"; }, nullptr, ReadErrorKind::UnsupportedVersion,
         -1},
        {"no minor version", [](PartLayout& s) { s.version = "Version 9 JT"; }, nullptr,
         ReadErrorKind::UnsupportedVersion, -1},
        {"no version", [](PartLayout& s) { s.version = "#VRML V2.0 utf8"; }, nullptr, ReadErrorKind::NotJt, -1},
        {"byte order 7", nullptr, [](Bytes& b) { b[80] = 7; }, ReadErrorKind::NotJt, -1},
        {"header cut", nullptr, [](Bytes& b) { b.resize(90); }, ReadErrorKind::Truncated, -1},
        // table of contents
        {"toc past the end", nullptr, [&](Bytes& b) { setI32(b, 85, 0x7fffff00u); }, ReadErrorKind::CountPastBytes, -1},
        {"toc count too large", nullptr, [&](Bytes& b) { setI32(b, tocAt(b), 0x10000000u); },
         ReadErrorKind::CountPastBytes, -1},
        {"toc count negative", nullptr, [&](Bytes& b) { setI32(b, tocAt(b), 0xffffffffu); },
         ReadErrorKind::ElementMalformed, -1},
        {"segment past the end", nullptr, [&](Bytes& b) { setI32(b, tocAt(b) + 24, 0x00ffffffu); },
         ReadErrorKind::CountPastBytes, 1},
        {"file cut before the toc ends", nullptr, [](Bytes& b) { b.pop_back(); }, ReadErrorKind::CountPastBytes, -1},
        // scene graph
        {"damaged deflate stream", nullptr,
         [](Bytes& b) {
             // These ten bytes lie within the deflated scene graph, the first segment of the file.
             // Xor with a value that is not zero changes each of them for certain.
             for (int i = 140; i < 150; ++i) b[i] ^= 0x5a;
         },
         ReadErrorKind::NotInflatable, 1},
        {"a group that holds itself", [](PartLayout& s) { s.groupChildren = {3}; }, nullptr,
         ReadErrorKind::SceneGraphMalformed, -1},
        {"shape segment not listed", [](PartLayout& s) { s.shapeSegmentListed = false; }, nullptr,
         ReadErrorKind::SegmentMissing, -1},
        // shapes
        {"strip end past the vertices",
         [](PartLayout& s) {
             // One past the eight vertices of the fine shape, the smallest end that is wrong.
             s.fine.strips = {0, 9};
         },
         nullptr, ReadErrorKind::TopologyMalformed, 7},
        {"strips going backwards",
         [](PartLayout& s) {
             s.fine.strips = {4, 0};
         },
         nullptr, ReadErrorKind::TopologyMalformed, 7},
        {"not a number", [](PartLayout& s) { s.fine.vertices[1][0] = std::numeric_limits<float>::quiet_NaN(); },
         nullptr, ReadErrorKind::ElementMalformed, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PartLayout layout;
        // The damage to the deflate stream needs a deflated segment, so this is set here and not
        // left to the default.
        layout.compress = true;
        if (c.layout) c.layout(layout);
        Bytes bytes = partFile(layout);
        if (c.bytes) c.bytes(bytes);
        const ReadResult result = read(bytes);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.failure.kind, c.kind) << nameOf(result.failure.kind) << ": " << result.error;
        EXPECT_EQ(result.failure.segmentType, c.segmentType) << result.error;
        // The text is the failure put into words, so the two cannot tell different stories.
        EXPECT_EQ(result.error, result.failure.message());
        // Nothing half read gets out: a caller who overlooks the flag finds no nodes and no
        // meshes.
        EXPECT_TRUE(result.model.nodes.empty());
        EXPECT_TRUE(result.model.meshes.empty());
    }
}

TEST(JtReader, BoundsDepthAndTheNodesThatSharingMultiplies) {
    struct Case {
        const char* what;
        int levels;
        bool twoChildren;    ///< every level names the next twice: 2^levels paths
        int leafAttributes;  ///< references the last level holds, followed on every path
        std::uint64_t bound;  ///< the bound said to be passed
    };
    // Each case has to pass its own bound and no other first. Forty levels stay below the depth
    // bound of 128, but their paths pass 1048576 nodes. Eighteen doubled levels visit about 2^19 =
    // 524288 nodes, still allowed, while 2^18 paths times 200 references make 52428800, past 2^25
    // = 33554432.
    const Case cases[] = {
        {"a chain deeper than the bound", 300, false, 0, 128},
        {"a shared chain of 2^40 paths", 40, true, 0, 1048576},
        {"2^18 paths to a node of 200 attributes", 18, true, 200, std::uint64_t(1) << 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneGraphWriter g;
        g.group(type::partitionNode, 0, {1});
        // Each level names the next by id, so the file grows by one node a level while the paths
        // through it may double.
        for (int i = 1; i <= c.levels; ++i)
            g.group(groupNode, i,
                    c.twoChildren ? std::vector<std::int32_t>{i + 1, i + 1} : std::vector<std::int32_t>{i + 1});
        // The last level has no children and ends the chain. Its references are written once in
        // the file but met again on each path that leads here.
        g.group(groupNode, c.levels + 1, {}, std::vector<std::int32_t>(std::size_t(c.leafAttributes), 7));
        FileWriter file;
        file.addSegment(segmentId(0), 1, g.finish(), true);
        const std::vector<std::uint8_t> bytes = file.build(segmentId(0));
        const ReadResult result = read(bytes);
        EXPECT_FALSE(result.ok);
        // Says that a bound stopped the reading, so a deep or widely shared graph is told apart
        // from a malformed one.
        EXPECT_EQ(result.failure.kind, ReadErrorKind::BoundExceeded) << result.error;
        EXPECT_EQ(result.failure.limit, c.bound) << result.error;
        EXPECT_NE(result.error.find(std::to_string(c.bound)), std::string::npos) << result.error;
    }
}

TEST(JtReader, FollowsPartitionsIntoTheFilesTheyNameOnce) {
    // An assembly of two instances of one part file, each moved; the part is read once.
    std::map<std::string, std::vector<std::uint8_t>> disk;
    // The key is the folder given to readBytes joined to the name in the partition, which is the
    // path the source will be asked for.
    disk["dir/parts/part.jt"] = partFile(PartLayout());
    auto assembly = [](const std::string& name) {
        SceneGraphWriter g;
        g.group(type::partitionNode, 0, {1});
        g.group(groupNode, 1, {2, 3});
        g.instance(2, 4, {20});
        g.instance(3, 4, {21});
        // Both instances point at this one partition node, so the file is named once in the graph
        // and reached twice.
        g.group(type::partitionNode, 4, {}, {}, name);
        g.translation(20, 0, 0, 0);
        g.translation(21, 10, 0, 0);
        g.stringProperty(0, "JT_PROP_MEASUREMENT_UNITS", "Millimeters");
        FileWriter file;
        file.addSegment(segmentId(0), 1, g.finish(), true);
        return file.build(segmentId(0));
    };
    std::vector<std::string> asked;
    // The source fills the bytes and returns true, or gives a reason and returns false; the reason
    // ends up in the reader's note. It also records the paths asked for, so the tests can tell a
    // file not found from one that was never asked for.
    FileSource source = [&](const std::string& path, std::vector<std::uint8_t>& bytes, std::string& why) {
        asked.push_back(path);
        const auto found = disk.find(path);
        // The comma sets the reason first and then returns false.
        if (found == disk.end()) return why = "no such file", false;
        bytes = found->second;
        return true;
    };

    const std::vector<std::uint8_t> good = assembly("parts/part.jt");
    ReadResult result = readBytes(good.data(), good.size(), ReadOptions(), source, "dir/");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(asked, std::vector<std::string>{"dir/parts/part.jt"});
    EXPECT_EQ(result.model.meshes.size(), 1u);
    // Three triangles for each of two placements, out of the single mesh checked above.
    EXPECT_EQ(result.model.triangleCount(), 6u);

    ReadOptions noPartitions;
    noPartitions.readPartitions = false;
    result = readBytes(good.data(), good.size(), noPartitions, source, "dir/");
    ASSERT_TRUE(result.ok) << result.error;
    // With partitions switched off the file still reads well; it just has nothing to show.
    EXPECT_EQ(result.model.triangleCount(), 0u);

    // A file that cannot be had leaves its branch out, with one note however often it is named.
    struct Case {
        const char* name;
        const char* why;
    };
    // Eleven bytes that begin like a JT file but end long before its header does.
    disk["dir/parts/broken.jt"] = {'V', 'e', 'r', 's', 'i', 'o', 'n', ' ', '8', '.', '0'};
    // The first three names are passed on to the source, the absolute path among them, and fail
    // there or when their bytes are read. The rest are turned away by the name alone.
    const Case leftOut[] = {
        {"parts/missing.jt", "no such file"},
        {"parts/broken.jt", "too short"},
        {"/etc/part.jt", "no such file"},
        {"\\\\server\\share\\part.jt", "not read: it is a network path"},
        {"//server/share/part.jt", "not read: it is a network path"},
        {"http://server/part.jt", "not read: it is a URL"},
        {"/dev/zero", "not read: it is a device path"},
        {"parts/NUL.jt", "not read: it is a device name"},
    };
    for (const Case& c : leftOut) {
        SCOPED_TRACE(c.name);
        asked.clear();
        const std::vector<std::uint8_t> bytes = assembly(c.name);
        result = readBytes(bytes.data(), bytes.size(), ReadOptions(), source, "dir/");
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.model.triangleCount(), 0u);
        EXPECT_LE(asked.size(), 1u);
        // A name turned away for its form must not reach the source at all, since merely opening a
        // device or a network path can have effects.
        if (std::string(c.why).find("not read") != std::string::npos) {
            EXPECT_TRUE(asked.empty());
        }
        ASSERT_EQ(result.notes.size(), 1u);
        EXPECT_NE(result.notes[0].find(c.why), std::string::npos) << result.notes[0];
    }
    // A file outside the first file's folder is read, and named.
    disk["dir/../shared/part.jt"] = partFile(PartLayout());
    const std::vector<std::uint8_t> outside = assembly("../shared/part.jt");
    result = readBytes(outside.data(), outside.size(), ReadOptions(), source, "dir/");
    ASSERT_TRUE(result.ok) << result.error;
    // A name that leads out of the folder is still followed; the note reports it and does not stop
    // it.
    EXPECT_EQ(result.model.triangleCount(), 6u);
    ASSERT_EQ(result.notes.size(), 1u);
    EXPECT_NE(result.notes[0].find("'dir/../shared/part.jt', named by a partition, is read from outside"),
              std::string::npos)
        << result.notes[0];
    // The bytes handed to readBytes come without a path, so the reader cannot know that they are
    // self.jt. It reads dir/self.jt once and finds the cycle when that file names itself, which is
    // why the failure carries that name.
    disk["dir/self.jt"] = assembly("self.jt");
    const std::vector<std::uint8_t> self = assembly("self.jt");
    result = readBytes(self.data(), self.size(), ReadOptions(), source, "dir/");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.failure.kind, ReadErrorKind::SceneGraphMalformed) << result.error;
    EXPECT_EQ(result.failure.name, "dir/self.jt");
    // A refusal carries its one reason and no notes beside it.
    EXPECT_TRUE(result.notes.empty());
}

TEST(JtReader, RefusesMoreGeometryThanItsBoundsAndKeepsOnlyTheVerticesInUse) {
    struct Case {
        const char* what;
        std::size_t triangles;
        std::uint64_t bytes;
        ReadErrorKind kind;
        std::uint64_t bound;
    };
    // The part holds three triangles, one more than the first bound. Its seven vertices take 84
    // bytes of positions, and nine indices add 36, so 100 bytes are too few even before normals.
    // In either case the other limit is set too high to matter.
    const Case cases[] = {
        {"triangles", 2, UINT64_MAX, ReadErrorKind::BoundExceeded, 2},
        {"bytes", 1000, 100, ReadErrorKind::GeometryBudgetExceeded, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReadOptions options;
        options.maxTriangles = c.triangles;
        options.maxMeshBytes = c.bytes;
        const ReadResult result = read(partFile(PartLayout()), options);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.failure.kind, c.kind) << result.error;
        EXPECT_EQ(result.failure.limit, c.bound) << result.error;
        // The count reported is the one that would have passed the bound, so it is strictly
        // greater.
        EXPECT_GT(result.failure.count, std::int64_t(c.bound)) << result.error;
        EXPECT_TRUE(result.model.meshes.empty());
    }

    // One shape under parts of six units is decoded once for each, and each decoding counts:
    // 6 x 4 vertices and 6 x 2 triangles.
    SceneGraphWriter g;
    g.group(type::partitionNode, 0, {1});
    g.group(groupNode, 1, {10, 11, 12, 13, 14, 15});
    const char* const units[] = {"Millimeters", "Centimeters", "Meters", "Inches", "Feet", "Yards"};
    for (std::int32_t i = 0; i < 6; ++i) {
        g.group(partNode, 10 + i, {20 + i});
        g.stringProperty(10 + i, "JT_PROP_MEASUREMENT_UNITS", units[i]);
        g.triStripShape(20 + i);
        // All six shapes refer to the same segment. Their vertices cannot be shared, because the
        // units are worked into the coordinates and differ from part to part.
        g.shapeSegment(20 + i, segmentId(1));
    }
    FileWriter sixUnits;
    sixUnits.addSegment(segmentId(0), 1, g.finish(), true);
    sixUnits.addSegment(segmentId(1), 7, triStripLod(StripShape{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 4}}));
    const std::vector<std::uint8_t> six = sixUnits.build(segmentId(0));
    // Twelve triangles would pass under 23, so it is the 24 vertices that fail: maxTriangles
    // bounds the vertices decoded as well. A count equal to the bound is allowed.
    for (const std::size_t bound : {std::size_t(23), std::size_t(24)}) {
        SCOPED_TRACE(bound);
        ReadOptions options;
        options.maxTriangles = bound;
        const ReadResult result = read(six, options);
        EXPECT_EQ(result.ok, bound == 24) << result.error;
        if (result.ok) {
            EXPECT_EQ(result.model.meshes.size(), 6u);
        } else {
            EXPECT_NE(result.error.find("23"), std::string::npos) << result.error;
        }
    }

    // A strip of three of the shape's four vertices: the fourth is not kept.
    PartLayout layout;
    layout.fine.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}};
    // The strip ends after the third vertex, so the vertex at (5, 5, 5) belongs to no triangle.
    layout.fine.strips = {0, 3};
    const ReadResult result = read(partFile(layout));
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(result.model.meshes.size(), 1u);
    EXPECT_EQ(result.model.meshes[0].vertexCount(), 3u);
    // Three floats for each of the three vertices kept; normals and positions must stay in step
    // when a vertex is dropped.
    EXPECT_EQ(result.model.meshes[0].normals.size(), 9u);
}

TEST(JtReader, DecodesXzStreamsWithinTheirBound) {
    std::vector<std::uint8_t> text(1 << 20);
    // The value moves on about every 143 bytes and wraps at 256, so the data packs well but is not
    // constant, and a block out of place would show.
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = std::uint8_t(i * 7 / 1000);
    const std::vector<std::uint8_t> packed = xzCompressed(text);
    std::vector<std::uint8_t> out;
    ReadError why;
    // The limit is exactly the size of the text: a stream that just fills its bound must pass. One
    // byte less is the first failing case below.
    ASSERT_TRUE(inflateXz(packed.data(), packed.size(), text.size(), out, why)) << why.message();
    EXPECT_EQ(out, text);

    struct Case {
        const char* what;
        std::size_t size, limit;
        std::size_t flipAt;  ///< a byte changed there, when inside
        ReadErrorKind kind;
    };
    const Case cases[] = {
        {"more than the bound", packed.size(), text.size() - 1, SIZE_MAX, ReadErrorKind::BoundExceeded},
        {"cut short", packed.size() / 2, text.size(), SIZE_MAX, ReadErrorKind::NotInflatable},
        {"a byte changed", packed.size(), text.size(), packed.size() / 2, ReadErrorKind::NotInflatable},
        {"no stream at all", 0, text.size(), SIZE_MAX, ReadErrorKind::NotInflatable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes(packed.begin(), packed.begin() + std::ptrdiff_t(c.size));
        // With SIZE_MAX the position lies outside the bytes and nothing is changed.
        if (c.flipAt < bytes.size()) bytes[c.flipAt] ^= 0x40;
        // Cleared so that the kind left by the case before cannot pass for this one's.
        why = ReadError();
        EXPECT_FALSE(inflateXz(bytes.data(), bytes.size(), c.limit, out, why));
        EXPECT_EQ(why.kind, c.kind) << why.message();
        // The output still held the full text when the first case ran, so this shows that a
        // failure clears it and leaves no partial result.
        EXPECT_TRUE(out.empty());
    }
}

// Unlike a shape that holds a NaN in the file, which is refused, these files are read and lose one
// branch with a note. The trouble may appear only on conversion: a mile is 1609344 mm, so 3e38
// miles, still a valid float, become about 4.8e44 and pass the largest float, near 3.4e38.
TEST(JtReader, NumbersThatAreNotFiniteInMillimetresLeaveTheirShapeOrNodeOut) {
    struct Case {
        const char* what;
        std::function<void(PartLayout&)> layout;
        const char* note;
    };
    const Case cases[] = {
        {"an infinite translation", [](PartLayout& s) { s.translationX = std::numeric_limits<float>::infinity(); },
         "transform that is not finite"},
        {"a translation past the floats in millimetres",
         [](PartLayout& s) {
             s.translationX = 3e38f;
             s.units = "Miles";
         },
         "transform that is not finite"},
        {"coordinates past the floats in millimetres",
         [](PartLayout& s) {
             s.fine.vertices[2][1] = 3e38f;
             s.translationX = 0;
             s.units = "Miles";
         },
         "shape whose coordinates are not finite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PartLayout layout;
        c.layout(layout);
        const ReadResult result = read(partFile(layout));
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.model.triangleCount(), 0u);
        // Only one note, although the branch left out holds both the group and its shape.
        ASSERT_EQ(result.notes.size(), 1u);
        EXPECT_NE(result.notes[0].find(c.note), std::string::npos) << result.notes[0];
        // The part that was kept must be fit for use: no infinity may survive in any matrix.
        for (const Node& node : result.model.nodes)
            for (float v : node.matrix) EXPECT_TRUE(std::isfinite(v));
    }
}

TEST(JtReader, AFileNamedInManySpellingsIsReadOnceAndACycleIsFoundAtItsFirstRepeat) {
    // Every spelling of the part, and every folder that links back to "dir/", name one file.
    std::map<std::string, std::vector<std::uint8_t>> disk;
    disk["dir/parts/part.jt"] = partFile(PartLayout());
    auto canonical = [](std::string path) {
        // Erasing all but the last character of the link leaves its closing slash, so
        // "dir/d/parts" becomes "dir/parts". The search starts over each time because links can
        // overlap: "/d/d/" shares its middle slash.
        for (const std::string link : {"/./", "/d/"})
            for (std::size_t at; (at = path.find(link)) != std::string::npos;) path.erase(at, link.size() - 1);
        return path;
    };
    std::vector<std::string> asked;
    const FileSource source = [&](const std::string& path, std::vector<std::uint8_t>& bytes, std::string& why) {
        asked.push_back(path);
        // The record above keeps the path as asked, while the lookup uses the plain spelling, as a
        // file system would follow a link.
        const auto found = disk.find(canonical(path));
        if (found == disk.end()) return why = "no such file", false;
        bytes = found->second;
        return true;
    };
    std::map<std::string, std::uint64_t> inodes;
    const FileIdentifier identify = [&](const std::string& path, FileIdentity& id) {
        const std::string key = canonical(path);
        if (!disk.count(key)) return false;
        // The first sight of a file gives it the next number, from 1; later sights find the number
        // already there. Two spellings of one file therefore get the same identity.
        id.inode = inodes.emplace(key, inodes.size() + 1).first->second;
        return true;
    };

    const std::vector<std::uint8_t> many = partitionsOf(
        {"parts/part.jt", "./parts/part.jt", "parts/./part.jt", "d/parts/part.jt", "d/d/./parts/part.jt"});
    ReadResult result = readBytes(many.data(), many.size(), ReadOptions(), source, "dir/", identify);
    ASSERT_TRUE(result.ok) << result.error;
    // Five names but one request: the file is known by its identity before its bytes are asked
    // for.
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(result.model.meshes.size(), 1u);
    EXPECT_EQ(result.model.triangleCount(), 5u * 3u);

    // dir/top.jt names d/top.jt, which is itself: found when it is first named, not at the depth bound.
    disk["dir/top.jt"] = partitionsOf({"d/top.jt"});
    asked.clear();
    // A reference into the map, so the bytes passed in are the very ones the source would return
    // for this file.
    const std::vector<std::uint8_t>& top = disk["dir/top.jt"];
    result = readBytes(top.data(), top.size(), ReadOptions(), source, "dir/", identify);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.failure.kind, ReadErrorKind::SceneGraphMalformed) << result.error;
    // One request, for dir/d/top.jt. The name inside that file leads to the same identity again,
    // and the reader stops there without asking.
    EXPECT_EQ(asked.size(), 1u);

    // A name holding a NUL is left out, whatever follows it.
    const std::vector<std::uint8_t> nul = partitionsOf({std::string("parts/part.jt\0.x", 17)});
    asked.clear();
    result = readBytes(nul.data(), nul.size(), ReadOptions(), source, "dir/", identify);
    ASSERT_TRUE(result.ok) << result.error;
    // The text before the NUL names a file that does exist here, so a name cut at the NUL would
    // have been read.
    EXPECT_TRUE(asked.empty());
    ASSERT_EQ(result.notes.size(), 1u);
    EXPECT_NE(result.notes[0].find("NUL"), std::string::npos) << result.notes[0];

    // The inflated bytes of all files read count against one bound.
    ReadOptions tight;
    // Small enough that reading this assembly with its part passes it.
    tight.maxInflatedBytes = 300;
    result = readBytes(many.data(), many.size(), tight, source, "dir/", identify);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.failure.kind, ReadErrorKind::BoundExceeded) << result.error;
    EXPECT_EQ(result.failure.limit, 300u) << result.error;
}

TEST(JtReader, OnDiskAFolderLinkedBackIsTheSameFile) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("jt-links-" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process id may have left, since making the link
    // would fail on an existing one.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The link is relative to its own folder, so dir/d is dir itself and d/d/part.jt is once more
    // part.jt.
    fs::create_directory_symlink(".", dir / "d");
    auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    write("part.jt", partFile(PartLayout()));
    write("two.jt", partitionsOf({"part.jt", "./part.jt", "d/part.jt", "d/d/part.jt"}));
    write("top.jt", partitionsOf({"d/top.jt"}));

    // No source or identifier is passed: readFile has to find the folder and tell the files apart
    // by itself, on the real file system.
    ReadResult result = readFile((dir / "two.jt").string());
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.model.meshes.size(), 1u);
    // Four placements of three triangles, all from one mesh.
    EXPECT_EQ(result.model.triangleCount(), 4u * 3u);
    result = readFile((dir / "top.jt").string());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.failure.kind, ReadErrorKind::SceneGraphMalformed) << result.error;
    fs::remove_all(dir);
}

TEST(JtReader, OnDiskAFileThatCannotBeHadIsUnreadableAndOneOverTheBoundIsRefused) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("jt-unreadable-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // A folder with a file's name: it exists and can be found, but has no bytes to read. Making it
    // also makes the folder above it.
    fs::create_directories(dir / "folder.jt");
    const std::vector<std::uint8_t> part = partFile(PartLayout());
    std::ofstream(dir / "part.jt", std::ios::binary)
        .write(reinterpret_cast<const char*>(part.data()), std::streamsize(part.size()));
    struct Case {
        const char* name;
        std::size_t maxFileBytes;
        ReadErrorKind kind;
    };
    // The last two cases stand on either side of the limit: a file of exactly maxFileBytes is
    // read, and one byte less refuses it.
    const Case cases[] = {
        {"missing.jt", SIZE_MAX, ReadErrorKind::FileUnreadable},
        {"folder.jt", SIZE_MAX, ReadErrorKind::FileUnreadable},
        {"part.jt", part.size() - 1, ReadErrorKind::BoundExceeded},
        {"part.jt", part.size(), ReadErrorKind::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadOptions options;
        options.maxFileBytes = c.maxFileBytes;
        const ReadResult result = readFile((dir / c.name).string(), options);
        EXPECT_EQ(result.ok, c.kind == ReadErrorKind::None);
        EXPECT_EQ(result.failure.kind, c.kind) << result.error;
        EXPECT_EQ(result.error, result.failure.message());
        if (c.kind == ReadErrorKind::BoundExceeded) {
            // The count is the full size of the file, not the bytes read up to the limit, so the
            // message can say how much would be needed.
            EXPECT_EQ(result.failure.count, std::int64_t(part.size()));
            EXPECT_EQ(result.failure.limit, c.maxFileBytes);
        }
    }
    fs::remove_all(dir);
}

TEST(JtReader, PolylinesBecomeLineSegments) {
    struct Case {
        const char* what;
        // Boundaries, as with strips: polyline i runs from starts[i] up to starts[i + 1].
        std::vector<std::int32_t> starts, vertices;
        std::size_t positions;
        bool ok;
        std::vector<std::uint32_t> segments;
    };
    // In the second case, polyline 0, 1, 1 gives segment 0-1 and drops 1-1, which has no length;
    // the polyline after it has one vertex and gives nothing. Neither is an error, while a bad
    // boundary or index refuses the whole input.
    const Case cases[] = {
        {"one polyline of four", {0, 4}, {0, 1, 2, 3}, 4, true, {0, 1, 1, 2, 2, 3}},
        {"two, a repeated vertex and a lone vertex", {0, 3, 4}, {0, 1, 1, 2}, 3, true, {0, 1}},
        {"an end past the vertices", {0, 5}, {0, 1}, 2, false, {}},
        {"going backwards", {2, 0}, {0, 1}, 2, false, {}},
        {"an index past the positions", {0, 2}, {0, 5}, 2, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint32_t> segments;
        EXPECT_EQ(joinPolylines(c.starts, c.vertices, c.positions, segments), c.ok);
        if (c.ok) {
            EXPECT_EQ(segments, c.segments);
        }
    }

    // A polyline shape of a file: lines, no triangles, no normals.
    SceneGraphWriter g;
    g.group(type::partitionNode, 0, {1});
    g.group(groupNode, 1, {2});
    // The same helper writes the shape node under another type; the segment below is given the
    // matching polyline type, and its strip boundaries then mean polylines.
    g.triStripShape(2, {}, type::polylineSetShapeNode);
    g.shapeSegment(2, segmentId(1));
    FileWriter file;
    file.addSegment(segmentId(0), 1, g.finish(), true);
    file.addSegment(
        segmentId(1), 7,
        triStripLod(StripShape{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {0, 3}}, false, type::polylineSetShapeLod));
    const ReadResult result = read(file.build(segmentId(0)));
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(result.model.meshes.size(), 1u);
    const Mesh& mesh = result.model.meshes[0];
    // Three vertices in one open polyline make two segments; it is not closed back to the start.
    EXPECT_EQ(mesh.lines, (std::vector<std::uint32_t>{0, 1, 1, 2}));
    EXPECT_TRUE(mesh.indices.empty());
    EXPECT_TRUE(mesh.normals.empty());
}

TEST(JtReader, SaysWhatItLeavesOut) {
    struct Case {
        const char* what;
        bool pointSet, brep, shapes;
        const char* note;  ///< nullptr: none
    };
    // B-rep earns a note only when there is no shape to show in its place, while point sets are
    // reported because they are skipped. In no case does the file fail.
    const Case cases[] = {
        {"B-rep alone", false, true, false, "holds B-rep only"},
        {"B-rep beside shapes", false, true, true, nullptr},
        {"a point set", true, false, false, "point sets, which are not read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneGraphWriter g;
        g.group(type::partitionNode, 0, {1});
        g.group(groupNode, 1, {2});
        g.triStripShape(2, {}, c.pointSet ? type::pointSetShapeNode : type::triStripSetShapeNode);
        // Without this link the shape node stands in the graph with no geometry behind it, which
        // must not fail the file.
        if (c.shapes) g.shapeSegment(2, segmentId(1));
        FileWriter file;
        file.addSegment(segmentId(0), 1, g.finish(), true);
        if (c.shapes)
            file.addSegment(segmentId(1), 7, triStripLod(StripShape{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 3}}));
        // Filler is enough: the reader has to notice that a segment of this type is there, not to
        // understand it.
        if (c.brep) file.addSegment(segmentId(2), 17, std::vector<std::uint8_t>(40, 0));
        const ReadResult result = read(file.build(segmentId(0)));
        ASSERT_TRUE(result.ok) << result.error;
        if (!c.note) {
            EXPECT_TRUE(result.notes.empty());
            continue;
        }
        ASSERT_EQ(result.notes.size(), 1u);
        EXPECT_NE(result.notes[0].find(c.note), std::string::npos) << result.notes[0];
    }
}

// JT files through the host's geometry loader: the nodes it makes of the reader's result, and of
// models made by hand.
#include "JtTestFiles.h"

#include "platform/host/HostRecords.h"
#include "platform/host/JtNodes.h"
#include "platform/host/znFastGeometryLoader.h"
#include "platform/host/znLog.h"
#include "platform/jt/JtModel.h"
#include "platform/osg/Geometry.h"
#include "platform/osg/Transform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

using namespace jt;
using namespace jt::test;

namespace {

// Built from a path set at compile time; the engine test skips itself when the assembly is not
// there.
const std::string engineDir = std::string(JT_DATA_DIR) + "/engine";

// Walks depth first, a node before its children and children in order, so shapes come out in the
// order the model places them. A shape reached by two paths is listed twice. A null node gives an
// empty list, so a failed load shows up as a wrong count and not as a crash.
std::vector<osg::NodePtr> geometryNodes(const osg::NodePtr& node) {
    std::vector<osg::NodePtr> found;
    if (!node) return found;
    if (osg::GeometryPtr::dcast(node->getCore())) found.push_back(node);
    for (unsigned int i = 0; i < node->getNChildren(); ++i) {
        const std::vector<osg::NodePtr> below = geometryNodes(node->getChild(i));
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}

// The node must not be null. The result is null when the core is no geometry, which cannot happen
// for nodes taken from geometryNodes.
osg::GeometryPtr geometryOf(const osg::NodePtr& node) {
    return osg::GeometryPtr::dcast(node->getCore());
}

class JtLoader : public ::testing::Test {
protected:
    void SetUp() override {
        znHost::resetRecords();
        // The process id keeps test processes running side by side out of each other's files.
        // Tests of one process reuse the same name in turn, which works because TearDown removes
        // the folder.
        directory = std::filesystem::temp_directory_path() / ("plmxml-jt-" + std::to_string(::getpid()));
        std::filesystem::create_directories(directory);
    }
    void TearDown() override { std::filesystem::remove_all(directory); }

    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string path = (directory / name).string();
        // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
        // before a caller loads the path.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }

    std::filesystem::path directory;
};

/// Two instances of one shape, the second moved 2 inches along x, under a part declared in inches.
std::vector<std::uint8_t> twoInstances(const std::string& version = "Version 8.2 JT") {
    SceneGraphWriter g;
    g.group(type::partitionNode, 0, {1});
    g.group(partNode, 1, {2, 3});
    g.instance(2, 4);
    // The translation hangs on this instance and not on the shape, so the first placement stays
    // where it is.
    g.instance(3, 4, {11});
    g.triStripShape(4, {10});
    g.material(10, {0.2f, 0.4f, 0.6f});
    g.translation(11, 2, 0, 0);
    // The units sit on the part above both instances, so they govern the shape's coordinates and
    // the translation alike.
    g.stringProperty(1, "JT_PROP_MEASUREMENT_UNITS", "Inches");
    // Ties shape node 4 to the segment added below under the same id; the two must agree or the
    // shape has no geometry to read.
    g.shapeSegment(4, segmentId(1));
    FileWriter file(false, version);
    file.addSegment(segmentId(0), 1, g.finish(), true);
    file.addSegment(segmentId(1), 7, triStripLod(StripShape{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 3}, true}));
    return file.build(segmentId(0));
}

}  // namespace

TEST_F(JtLoader, ShapesBecomeGeometryWithMaterialAndTransformAndRepeatsShareTheirArrays) {
    const std::string path = write("two.jt", twoInstances());
    const osg::NodePtr root = znFastGeometryLoader().load(path);
    ASSERT_TRUE(root);
    // The root is named after the file alone, without its folder.
    EXPECT_STREQ(osg::getName(root), "two.jt");
    const std::vector<osg::NodePtr> shapes = geometryNodes(root);
    ASSERT_EQ(shapes.size(), 2u);
    const osg::GeometryPtr first = geometryOf(shapes[0]), second = geometryOf(shapes[1]);
    EXPECT_EQ(first->getTriangleCount(), 1u);
    EXPECT_EQ(first->getNormals().size(), 3u);
    EXPECT_FLOAT_EQ(first->getNormals()[0][2], 1.f);  // the file's normals
    // Vertex 1 lies at x = 1 inch in the file, so it must arrive at 25.4 mm.
    EXPECT_FLOAT_EQ(first->getPositions()[1][0], 25.4f);
    // Compares addresses, not contents: equal values in two copies would not pass. This is what
    // shows that a repeated shape costs its arrays once.
    EXPECT_EQ(&first->getPositions(), &second->getPositions());
    EXPECT_EQ(first->getMaterial(), second->getMaterial());
    const auto material = osg::SimpleMaterialPtr::dcast(first->getMaterial());
    ASSERT_TRUE(material);
    EXPECT_FLOAT_EQ(material->getDiffuse()[2], 0.6f);

    // The moved instance: a transform holding the translation in millimetres, the shape below it.
    const osg::NodePtr moved = shapes[1]->getParent();
    ASSERT_TRUE(moved);
    const auto transform = osg::TransformPtr::dcast(moved->getCore());
    ASSERT_TRUE(transform);
    // Row 0, column 3 holds the x translation: 2 inches times 25.4 is 50.8. The check of row 3,
    // column 0 below catches a matrix handed over transposed.
    EXPECT_FLOAT_EQ(transform->getMatrix().get(0, 3), 50.8f);
    EXPECT_FLOAT_EQ(transform->getMatrix().get(3, 0), 0.f);
    EXPECT_EQ(znFastGeometryLoader::loadCount(path), 1);
}

TEST_F(JtLoader, LineSegmentsReachTheGeometryBesideTheTriangles) {
    // A triangle with its outline, and three segments alone without normals, placed twice.
    Model model;
    Mesh outlined;
    outlined.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    outlined.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    outlined.indices = {0, 1, 2};
    outlined.lines = {0, 1, 1, 2, 2, 0};
    Mesh polyline;
    polyline.positions = {0, 0, 0, 5, 0, 0, 5, 5, 0, 0, 5, 0};
    // Pairs of vertex indices, two for a segment: 0-1, 1-2 and 2-3. With no triangle indices and
    // no normals, this mesh tests that neither is required.
    polyline.lines = {0, 1, 1, 2, 2, 3};
    model.meshes = {outlined, polyline};
    model.materials.resize(1);
    model.nodes.resize(4);
    model.nodes[0].children = {1, 2, 3};
    model.nodes[1].mesh = 0;
    model.nodes[2].mesh = 1;
    model.nodes[2].material = 0;
    // The same mesh as node 2 but without a material, so sharing of the arrays is tested between
    // placements that differ in material.
    model.nodes[3].mesh = 1;

    const osg::NodePtr root = znHostState::jtModelToNodes(model, "lines.jt");
    const std::vector<osg::NodePtr> shapes = geometryNodes(root);
    ASSERT_EQ(shapes.size(), 3u);
    const osg::GeometryPtr both = geometryOf(shapes[0]), alone = geometryOf(shapes[1]), again = geometryOf(shapes[2]);
    EXPECT_EQ(both->getTriangleCount(), 1u);
    EXPECT_EQ(both->getLineIndices(), (std::vector<osg::UInt32>{0, 1, 1, 2, 2, 0}));
    EXPECT_EQ(both->getNormals().size(), 3u);

    EXPECT_EQ(alone->getTriangleCount(), 0u);
    EXPECT_EQ(alone->getLineIndices(), (std::vector<osg::UInt32>{0, 1, 1, 2, 2, 3}));
    EXPECT_EQ(alone->getPositions().size(), 4u);
    // The model keeps coordinates as a flat list of threes, so the third vertex (5, 5, 0) must
    // come back as element 2 with y = 5.
    EXPECT_FLOAT_EQ(alone->getPositions()[2][1], 5.f);
    EXPECT_TRUE(alone->getNormals().empty());
    EXPECT_TRUE(alone->getMaterial());
    // The second placement of the polyline shares its arrays.
    EXPECT_EQ(&again->getLineIndices(), &alone->getLineIndices());
    EXPECT_EQ(&again->getPositions(), &alone->getPositions());
}

TEST_F(JtLoader, AFileWhoseShapesPassTheGeometryLimitIsRefusedAsItIsRead) {
    const std::string path = write("two.jt", twoInstances());
    znFastGeometryLoader loader;
    // The one triangle takes 36 bytes of positions, 36 of normals and 12 of indices, 84 in all:
    // past 40 and well within the 1000 set later.
    loader.setGeometryByteLimit(40);
    const std::size_t before = znLog::lines().size();
    EXPECT_FALSE(loader.load(path));
    ASSERT_EQ(znLog::lines().size(), before + 1);
    EXPECT_NE(znLog::lines().back().find("more than 40"), std::string::npos) << znLog::lines().back();
    // The same loader is used again, so a refusal must leave nothing behind that stops a later
    // load of the same path.
    loader.setGeometryByteLimit(1000);
    EXPECT_TRUE(loader.load(path));
}

TEST_F(JtLoader, WhatTheReaderLeavesOutIsOneWholeLogLineEach) {
    // A partition whose name holds a NUL, and a shape moved by a translation that is not a number.
    SceneGraphWriter g;
    g.group(type::partitionNode, 0, {1});
    g.group(groupNode, 1, {2, 3});
    // The length is given because a string made from the bare literal would end at the NUL. Seven
    // characters, the NUL and four more make 12.
    g.group(type::partitionNode, 2, {}, {}, std::string("part.jt\0.wrl", 12));
    g.group(groupNode, 3, {4}, {11});
    g.triStripShape(4);
    g.translation(11, std::numeric_limits<float>::quiet_NaN(), 0, 0);
    g.shapeSegment(4, segmentId(1));
    FileWriter file;
    file.addSegment(segmentId(0), 1, g.finish(), true);
    file.addSegment(segmentId(1), 7, triStripLod(StripShape{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 3}}));
    const std::string path = write("notes.jt", file.build(segmentId(0)));
    const std::size_t before = znLog::lines().size();
    // Both faults cost a branch and not the file: the load still gives a node.
    EXPECT_TRUE(znFastGeometryLoader().load(path));
    const std::vector<std::string> lines(znLog::lines().begin() + std::ptrdiff_t(before), znLog::lines().end());
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "JT reader: '" + path +
                             "': a partition names 'part.jt\\u0000.wrl', which is not read: it is a location "
                             "holding a NUL byte",
                         "JT reader: '" + path + "': a transform that is not finite in millimetres leaves its node out",
                     }));
}

TEST_F(JtLoader, OtherVersionsAndBrokenFilesGiveNoNodeAndOneLogLine) {
    struct Case {
        const char* file;
        std::vector<std::uint8_t> bytes;
        const char* why;
    };
    std::vector<std::uint8_t> cut = twoInstances();
    // The table of contents is written last, so the front half keeps a header that points past the
    // end of the bytes.
    cut.resize(cut.size() / 2);
    const Case cases[] = {
        {"eleven.jt", twoInstances("Version 11.0 JT"), "JT version 11.0 is not read"},
        {"cut.jt", cut, "table of contents"},
    };
    // A pipe named .jt is not opened, so the read cannot block on it.
    const std::string pipe = (directory / "pipe.jt").string();
    // The pipe has to exist: for a missing file the loader would fail too, but for another reason
    // than the one checked below.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_FALSE(znFastGeometryLoader().load(pipe));
    EXPECT_NE(znLog::lines().back().find("not a regular file"), std::string::npos) << znLog::lines().back();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = write(c.file, c.bytes);
        // Taken again for each case, so that one line is counted for this file alone.
        const std::size_t before = znLog::lines().size();
        EXPECT_FALSE(znFastGeometryLoader().load(path));
        ASSERT_EQ(znLog::lines().size(), before + 1);
        EXPECT_NE(znLog::lines().back().find(path), std::string::npos) << znLog::lines().back();
        EXPECT_NE(znLog::lines().back().find(c.why), std::string::npos) << znLog::lines().back();
    }
}

TEST_F(JtLoader, ReadsAnEnginePartAndTheWholeEngineAssembly) {
    // Only the assembly file is looked for. The data is taken to be there as a whole, part files
    // included.
    if (!std::filesystem::exists(engineDir + "/2_Cylinder_Engine.jt"))
        GTEST_SKIP() << "the engine's JT files are absent from " << engineDir;
    const osg::NodePtr part = znFastGeometryLoader().load(engineDir +
                                                          "/2_Cylinder_Engine/Rocker_Arm_Shaft_123_601_0_Parts.jt");
    const std::vector<osg::NodePtr> shapes = geometryNodes(part);
    ASSERT_EQ(shapes.size(), 1u);
    // There are more vertices than triangles, and as many normals as vertices: one normal belongs
    // to one vertex.
    EXPECT_EQ(geometryOf(shapes[0])->getTriangleCount(), 92u);
    EXPECT_EQ(geometryOf(shapes[0])->getPositions().size(), 96u);
    EXPECT_EQ(geometryOf(shapes[0])->getNormals().size(), 96u);

    // The assembly names its 29 part files through partitions; 67 placements of their 34 shapes.
    const osg::NodePtr assembly = znFastGeometryLoader().load(engineDir + "/2_Cylinder_Engine.jt");
    std::size_t triangles = 0;
    // Sums over placements, so a shape placed several times counts its triangles each time.
    for (const osg::NodePtr& shape : geometryNodes(assembly)) triangles += geometryOf(shape)->getTriangleCount();
    EXPECT_EQ(triangles, 110342u);
}

#include "tests/host/LeakCheck.h"

#include "platform/host/HostRecords.h"
#include "platform/host/znFastGeometryLoader.h"
#include "platform/host/znFileIO.h"
#include "platform/host/znLog.h"
#include "platform/host/znNodeUtils.h"
#include "platform/osg/Geometry.h"
#include "platform/osg/SceneFileHandler.h"
#include "platform/osg/Transform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <zlib.h>

namespace {

// The directory comes from a macro given by the build and is used without a closing slash, so each
// use adds "/" before the file name.
const std::string data = PLMXML_TEST_DATA;

class GeometryLoader : public ::testing::Test {
protected:
    void SetUp() override {
        // Tests compare absolute counts, such as two loads or one loaded file, so what earlier
        // tests recorded must be gone first.
        znHost::resetRecords();
        osg::clearEditFaults();
    }
    void TearDown() override {
        // The text after the check is evaluated only when it fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(osg::editFaults().empty()) << osg::editFaults().front();
        for (const std::string& file : scratch) std::remove(file.c_str());
    }
    /// A file in the temporary directory, removed after the test.
    std::string scratchFile(const std::string& name) {
        // The process id keeps test processes that run at the same time from overwriting each
        // other's files. The path is noted before anything is written, so the file is removed even
        // if the test stops halfway.
        scratch.push_back(::testing::TempDir() + "host_" + std::to_string(getpid()) + "_" + name);
        return scratch.back();
    }
    std::vector<std::string> scratch;
};

// Filled by collect in depth-first order, parents before children, so the tests can address
// entries by index. A node used in several places is entered once for each place.
struct Found {
    std::vector<osg::GeometryPtr> geometries;
    std::vector<osg::TransformPtr> transforms;
    unsigned triangles = 0;
};

// The function returns void because the assertion inside needs that. A failing index ends just the
// current call, and the callers go on with the remaining nodes. The node must not be null, so
// tests assert on the root first.
void collect(const osg::NodePtr& node, Found& found) {
    if (auto geometry = osg::GeometryPtr::dcast(node->getCore())) {
        found.geometries.push_back(geometry);
        found.triangles += geometry->getTriangleCount();
        // An index equal to the number of positions is already one too far, hence the strict
        // comparison.
        for (osg::UInt32 index : geometry->getIndices()) ASSERT_LT(index, geometry->getPositions().size());
    }
    if (auto transform = osg::TransformPtr::dcast(node->getCore())) found.transforms.push_back(transform);
    for (osg::UInt32 i = 0; i < node->getNChildren(); ++i) collect(node->getChild(i), found);
}

osg::NodePtr load(const std::string& path) {
    znFastGeometryLoader loader;
    // File info stays off here, and PutsFileInfoOnTheRootWhenAsked relies on this for its
    // counterexample.
    loader.setAddFileInfo(false);
    return loader.load(path);
}

TEST_F(GeometryLoader, ReadsVrml97ShapesTransformsAndMaterials) {
    osg::NodePtr root = load(data + "/boxes97.wrl");
    ASSERT_TRUE(root);
    ASSERT_NE(osg::getName(root), nullptr);
    EXPECT_STREQ(osg::getName(root), "boxes97.wrl");
    Found found;
    collect(root, found);
    ASSERT_EQ(found.geometries.size(), 2u);
    EXPECT_EQ(found.geometries[0]->getTriangleCount(), 12u);
    EXPECT_EQ(found.geometries[1]->getTriangleCount(), 3u);  // the two-corner face yields nothing
    EXPECT_EQ(found.geometries[0]->getNormals().size(), 0u);
    // Normals that are kept come one per position, while the first geometry has none at all.
    EXPECT_EQ(found.geometries[1]->getNormals().size(), found.geometries[1]->getPositions().size());

    // DEF names name the nodes; a shape's name goes to its geometry.
    ASSERT_EQ(root->getNChildren(), 1u);
    EXPECT_STREQ(osg::getName(root->getChild(0)), "Assembly");
    EXPECT_STREQ(osg::getName(root->getChild(0)->getChild(0)), "Cube");

    ASSERT_EQ(found.transforms.size(), 2u);
    // The sixteen values are stored column by column, so the translation x, y, z sits at 12, 13
    // and 14.
    const float* outer = found.transforms[0]->getMatrix().getValues();
    EXPECT_FLOAT_EQ(outer[12], 10.f);
    EXPECT_FLOAT_EQ(outer[13], 20.f);
    EXPECT_FLOAT_EQ(outer[14], 30.f);
    // get takes the row first, then the column. The x axis (1, 0, 0) is sent to column 0, so row 1
    // of it is 1, and the y axis is sent to minus x, which puts -1 in row 0 of column 1. The other
    // tolerance is for the rounding of sine and cosine.
    const osg::Matrix& turn = found.transforms[1]->getMatrix();  // a quarter turn about z: x goes to y
    EXPECT_NEAR(turn.get(1, 0), 1.f, 1e-6f);
    EXPECT_NEAR(turn.get(0, 1), -1.f, 1e-6f);

    auto material = osg::SimpleMaterialPtr::dcast(found.geometries[0]->getMaterial());
    ASSERT_TRUE(material);
    // This compares the pointers and not the colours, so two equal copies would fail.
    EXPECT_EQ(material, found.geometries[1]->getMaterial());  // one material object per material
    EXPECT_FLOAT_EQ(material->getDiffuse().red(), 1.f);
    EXPECT_FLOAT_EQ(material->getDiffuse().green(), 0.f);
    EXPECT_FLOAT_EQ(material->getSpecular().blue(), 0.4f);
    EXPECT_FLOAT_EQ(material->getEmission().red(), 0.1f);
    EXPECT_FLOAT_EQ(material->getTransparency(), 0.5f);
    EXPECT_GT(material->getShininess(), 0.f);
}

TEST_F(GeometryLoader, ReadsVrml10SeparatorsTransformsAndPrimitives) {
    osg::NodePtr root = load(data + "/boxes10.wrl");
    ASSERT_TRUE(root);
    Found found;
    collect(root, found);
    ASSERT_EQ(found.geometries.size(), 2u);
    EXPECT_EQ(found.geometries[0]->getTriangleCount(), 4u);
    EXPECT_EQ(found.geometries[1]->getTriangleCount(), 12u);
    auto green = osg::SimpleMaterialPtr::dcast(found.geometries[0]->getMaterial());
    ASSERT_TRUE(green);
    EXPECT_FLOAT_EQ(green->getDiffuse().green(), 1.f);
    EXPECT_NE(found.geometries[0]->getMaterial(), found.geometries[1]->getMaterial());

    // The plate's translation, and the one a plain group leaves behind for the cube.
    ASSERT_EQ(found.transforms.size(), 3u);
    // Value 13 is the translation along y, and value 14 below is the one along z.
    EXPECT_FLOAT_EQ(found.transforms[0]->getMatrix().getValues()[13], 2.f);
    EXPECT_FLOAT_EQ(found.transforms.back()->getMatrix().getValues()[14], 5.f);
    // The cube is the root's last child: a transform node with the geometry as its single child,
    // so the leftover translation reaches the cube through its parent.
    osg::NodePtr cube = root->getChild(root->getNChildren() - 1);
    ASSERT_TRUE(osg::TransformPtr::dcast(cube->getCore()));
    ASSERT_EQ(cube->getNChildren(), 1u);
    EXPECT_TRUE(osg::GeometryPtr::dcast(cube->getChild(0)->getCore()));
    EXPECT_STREQ(osg::getName(root->getChild(0)), "Plate");
}

// Bad normal indices cost the geometry its normals but not its shape: both triangles remain, and
// the file is not refused.
TEST_F(GeometryLoader, DropsNormalsWhoseIndicesAreOutOfRange) {
    osg::NodePtr root = load(data + "/bad_normal_index.wrl");
    ASSERT_TRUE(root);
    Found found;
    collect(root, found);
    ASSERT_EQ(found.geometries.size(), 1u);
    EXPECT_EQ(found.geometries[0]->getTriangleCount(), 2u);
    EXPECT_TRUE(found.geometries[0]->getNormals().empty());
}

TEST_F(GeometryLoader, ReadsGzipCompressedFiles) {
    std::ifstream in(data + "/boxes97.wrl", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string path = scratchFile("boxes97.wrl.gz");
    gzFile out = gzopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    // gzwrite answers the number of uncompressed bytes it took, so it is compared with the size of
    // the text.
    ASSERT_EQ(gzwrite(out, text.data(), unsigned(text.size())), int(text.size()));
    // Closing writes out the rest of the stream and its trailer, so it has to come before the
    // load.
    ASSERT_EQ(gzclose(out), Z_OK);

    osg::NodePtr root = load(path);
    ASSERT_TRUE(root);
    Found found;
    collect(root, found);
    // These are the triangles of the uncompressed file: 12 of the cube and 3 of the second shape.
    EXPECT_EQ(found.triangles, 15u);
}

TEST_F(GeometryLoader, RecordsEachLoadWithTheOptionTextOfTheTime) {
    osg::SceneFileHandler::the().setOptions("mb", "importunits=Millimeter");
    const std::string good = data + "/boxes97.wrl";
    const std::string missing = data + "/missing.wrl";
    ASSERT_TRUE(load(good));
    // The option text changes between the two loads, so a record that looked it up later would
    // show "other" for both.
    osg::SceneFileHandler::the().setOptions("mb", "other");
    ASSERT_FALSE(load(missing));

    // A failed load is recorded too, with its loaded flag false.
    ASSERT_EQ(znFastGeometryLoader::loads().size(), 2u);
    EXPECT_EQ(znFastGeometryLoader::loads()[0].path, good);
    EXPECT_EQ(znFastGeometryLoader::loads()[0].mbOptions, "importunits=Millimeter");
    EXPECT_TRUE(znFastGeometryLoader::loads()[0].loaded);
    EXPECT_EQ(znFastGeometryLoader::loads()[1].mbOptions, "other");
    EXPECT_FALSE(znFastGeometryLoader::loads()[1].loaded);
    EXPECT_EQ(znFastGeometryLoader::loadCount(good), 1);
    // Only the successful load leaves a record in the host's list of loaded files.
    ASSERT_EQ(znFileIO::editLoadedGeometriesList().size(), 1u);
    EXPECT_EQ(znFileIO::editLoadedGeometriesList()[0].path, good);
    // The handler is shared by the whole process, so the text is taken back for the tests that
    // follow.
    osg::SceneFileHandler::the().setOptions("mb", "");
}

TEST_F(GeometryLoader, PutsFileInfoOnTheRootWhenAsked) {
    const std::string path = data + "/boxes10.wrl";
    znFastGeometryLoader loader;
    loader.setAddFileInfo(true);
    osg::NodePtr with = loader.load(path);
    ASSERT_TRUE(with);
    ASSERT_NE(znNodeUtils::getFileInfo(with), nullptr);
    EXPECT_EQ(*znNodeUtils::getFileInfo(with), path);
    // The same file loaded without the option carries no info, so the info above comes from the
    // setting and not from the file.
    EXPECT_EQ(znNodeUtils::getFileInfo(load(path)), nullptr);
}

TEST_F(GeometryLoader, LoadHookRunsFirstAndMayThrow) {
    // The hook gets the path before the file is read, and its exception passes through load to the
    // caller.
    znFastGeometryLoader::setLoadHook([](const std::string& path) { throw std::runtime_error(path); });
    EXPECT_THROW(load(data + "/boxes97.wrl"), std::runtime_error);
    // The attempt is on record although the hook threw, but the host's list of loaded files stays
    // empty.
    EXPECT_EQ(znFastGeometryLoader::loads().size(), 1u);
    EXPECT_TRUE(znFileIO::editLoadedGeometriesList().empty());
}

TEST_F(GeometryLoader, RefusesFilesItCannotReadSafely) {
    struct Case {
        const char* file;
        const char* why;  ///< a part of the log line
    };
    // Each reason is a fragment of the log line, so a file refused on other grounds than the
    // expected ones fails the test.
    const Case cases[] = {
        // not there, or no file
        {"missing.wrl", "no such file"},
        {"", "not a regular file"},  // the data directory itself
        // other formats
        {"part.osb", "VRML and JT files only"},
        {"empty.wrl", "not a VRML file"},
        {"not_vrml.wrl", "not a VRML file"},
        // broken VRML
        {"broken.wrl", "broken VRML"},
        {"broken_after_proto.wrl", "broken VRML"},
        // indices the parser would follow blindly
        {"out_of_range.wrl", "out of range"},
        {"negative_index.wrl", "negative"},
        // graphs the parser would recurse on without end, or files it would read on its own
        {"self_use.wrl", "uses itself"},
        {"recursive_proto.wrl", "instantiates itself"},
        {"unused_recursive_proto.wrl", "instantiates itself"},
        {"extern_proto.wrl", "another file"},
        {"file_node.wrl", "another file"},
    };
    // A failed assertion in here leaves the lambda alone, so the remaining cases still run. The
    // trace names the file at fault.
    auto expectRefused = [](const std::string& path, const char* why) {
        SCOPED_TRACE(path);
        const std::size_t lines = znLog::lines().size();
        EXPECT_FALSE(load(path));
        // A refusal writes exactly one line. This also ensures that back() below is the line of
        // this load and not one from an earlier case.
        ASSERT_EQ(znLog::lines().size(), lines + 1);
        EXPECT_NE(znLog::lines().back().find(path), std::string::npos) << znLog::lines().back();
        EXPECT_NE(znLog::lines().back().find(why), std::string::npos) << znLog::lines().back();
    };
    for (const Case& c : cases) expectRefused(data + "/" + c.file, c.why);
    // A file named .jt that holds VRML text goes to the JT reader, which refuses it.
    const std::string notJt = scratchFile("part.jt");
    // The unnamed stream is destroyed at the end of the statement, which closes the file, so the
    // text is on disk before the load.
    std::ofstream(notJt) << "#VRML V2.0 utf8\nShape { geometry Box { } }\n";
    expectRefused(notJt, "no JT version string");
    EXPECT_TRUE(znFileIO::editLoadedGeometriesList().empty());
}

TEST_F(GeometryLoader, RefusesGarbageAndBrokenCompression) {
    const std::string garbage = scratchFile("garbage.wrl");
    {
        // The inner block closes the stream before the file is loaded.
        std::ofstream out(garbage, std::ios::binary);
        // The bytes follow a fixed formula, so each run reads the same garbage: 0 first, then 7919
        // % 251 = 138. The largest product, 4095 * 7919, still fits an int.
        for (int i = 0; i < 4096; ++i) out.put(char((i * 7919) % 251));
    }
    EXPECT_FALSE(load(garbage));

    // A gzip stream cut short.
    const std::string cut = scratchFile("cut.wrl.gz");
    {
        std::string text = "#VRML V2.0 utf8\n";
        for (int i = 0; i < 200; ++i) text += "Shape { geometry Box { } }\n";
        gzFile out = gzopen(cut.c_str(), "wb");
        gzwrite(out, text.data(), unsigned(text.size()));
        gzclose(out);
        std::ifstream in(cut, std::ios::binary);
        // The packed bytes are read into memory first, because opening the same path for writing
        // below empties the file.
        const std::string packed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The first half keeps the gzip header, so the file is still recognised as compressed, but
        // the end of the stream and its trailer are gone.
        std::ofstream(cut, std::ios::binary) << packed.substr(0, packed.size() / 2);
    }
    EXPECT_FALSE(load(cut));
    EXPECT_NE(znLog::lines().back().find("truncated"), std::string::npos) << znLog::lines().back();
}

/// `levels` groups nested in one another around a box.
std::string nestedGroups(int levels) {
    std::string text = "#VRML V2.0 utf8\n";
    for (int i = 0; i < levels; ++i) text += "Group { children [\n";
    text += "Shape { geometry Box { } }\n";
    for (int i = 0; i < levels; ++i) text += "] }\n";
    return text;
}

/// Prototypes P0 ... P<last>, each placing the one before twice (P0 is a box), then `use`.
std::string doublingPrototypes(int last, const std::string& use) {
    std::string text = "#VRML V2.0 utf8\nPROTO P0 [ ] { Shape { geometry Box { } } }\n";
    for (int i = 1; i <= last; ++i) {
        const std::string before = "P" + std::to_string(i - 1);
        text += "PROTO P" + std::to_string(i) + " [ ] { Group { children [ " + before + " { } " + before + " { } ] } }\n";
    }
    return text + use;
}

/// Prototypes P0 ... P199, each placing the one before inside a group, then P199 used.
std::string nestedPrototypes() {
    std::string text = "#VRML V2.0 utf8\nPROTO P0 [ ] { Group { children [ Shape { geometry Box { } } ] } }\n";
    for (int i = 1; i < 200; ++i)
        text += "PROTO P" + std::to_string(i) + " [ ] { Group { children [ P" + std::to_string(i - 1) + " { } ] } }\n";
    return text + "P199 { }\n";
}

/// Groups G0 ... G40, each using the one before twice: 2^40 shapes to traverse from 40 lines.
std::string doublingSharedGroups() {
    std::string text = "#VRML V2.0 utf8\nDEF G0 Group { children [ Shape { geometry Box { } } ] }\n";
    for (int i = 1; i <= 40; ++i) {
        const std::string before = "G" + std::to_string(i - 1);
        text += "DEF G" + std::to_string(i) + " Group { children [ USE " + before + " USE " + before + " ] }\n";
    }
    return text;
}

TEST_F(GeometryLoader, ReadsModerateFilesAndRefusesThoseThatGrowWithoutBound) {
    struct Case {
        const char* file;
        std::string text;
        unsigned triangles;  ///< what a file read holds
        const char* why;     ///< for a refused file, a part of the log line
    };
    const Case cases[] = {
        // nesting: moderate depth is read, deep nesting refused, also when reached by expansion
        {"nested100.wrl", nestedGroups(100), 12, nullptr},
        {"nested100000.wrl", nestedGroups(100000), 0, "nested too deeply"},
        {"chain.wrl", nestedPrototypes(), 0, "nested too deeply"},
        // prototypes that double: 2^40 boxes once expanded; about 1 KB defining 2^21 boxes and
        // using none of them (the parser would build every body as it reads it); a few levels of
        // the same, one of them used, is an ordinary file
        {"doubling.wrl", doublingPrototypes(40, "P40 { }\n"), 0, "too many nodes"},
        {"doubling_unused.wrl", doublingPrototypes(20, "Shape { geometry Box { } }\n"), 0, "too many nodes"},
        {"doubling_few.wrl", doublingPrototypes(6, "P3 { }\n"), 8 * 12, nullptr},
        // shared nodes that double
        {"sharing.wrl", doublingSharedGroups(), 0, "too many"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = scratchFile(c.file);
        std::ofstream(path) << c.text;
        const std::size_t linesBefore = znLog::lines().size();
        const osg::NodePtr root = load(path);
        if (c.why) {
            EXPECT_FALSE(root);
            ASSERT_GT(znLog::lines().size(), linesBefore);
            EXPECT_NE(znLog::lines().back().find(c.why), std::string::npos) << znLog::lines().back();
            continue;
        }
        ASSERT_TRUE(root);
        Found found;
        collect(root, found);
        EXPECT_EQ(found.triangles, c.triangles);
    }
}

TEST_F(GeometryLoader, RefusesAPrototypeThatAnEarlierFileLeftBehind) {
    // An instance whose field lacks its value: the parser keeps it and its prototype, which
    // every later file could then instantiate by name, unchecked.
    const std::string leaving = scratchFile("leaves_wheel.wrl");
    std::ofstream(leaving)
        << "#VRML V2.0 utf8\n"
           "PROTO Wheel [ field SFFloat radius 1 ] { Shape { geometry Cylinder { radius IS radius } } }\n"
           "Wheel { radius }\n";
    // The leak check is suspended around this one load, whose leftovers stay allocated, and
    // resumes right after it.
    ignoreLeaks();
    EXPECT_FALSE(load(leaving));
    stopIgnoringLeaks();

    const std::string user = scratchFile("uses_wheel.wrl");
    // This file does not define Wheel, so the name could be met just by what the previous load
    // left in the parser. The two loads must run in the same process and in this order.
    std::ofstream(user) << "#VRML V2.0 utf8\nWheel { }\n";
    EXPECT_FALSE(load(user));
    EXPECT_NE(znLog::lines().back().find("left behind"), std::string::npos) << znLog::lines().back();

    // A file with a prototype of that name of its own uses its own.
    const std::string defining = scratchFile("defines_wheel.wrl");
    std::ofstream(defining) << "#VRML V2.0 utf8\nPROTO Wheel [ ] { Shape { geometry Box { } } }\nWheel { }\n";
    osg::NodePtr root = load(defining);
    ASSERT_TRUE(root);
    Found found;
    collect(root, found);
    // The 12 triangles are those of a box, so the file's own Wheel was used and not the cylinder
    // left behind.
    EXPECT_EQ(found.triangles, 12u);
}

TEST_F(GeometryLoader, EveryTruncationOfAGoodFileLoadsOrFailsCleanly) {
    for (const char* name : {"boxes97.wrl", "boxes10.wrl"}) {
        std::ifstream in(data + "/" + name, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The path is asked for once per file and rewritten for each length, so there is one
        // scratch file to remove and not one per cut.
        const std::string path = scratchFile(std::string("cut_") + name);
        // The lengths run from 0, an empty file, to one byte short of the whole text.
        for (std::size_t size = 0; size < text.size(); ++size) {
            SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(size));
            std::ofstream(path, std::ios::binary | std::ios::trunc) << text.substr(0, size);
            osg::NodePtr root = load(path);
            // Either outcome is accepted, since some cuts leave a readable file. What counts is
            // that the load returns, and that a graph it hands out is sound.
            if (!root) continue;
            Found found;
            collect(root, found);  // every index stays within its geometry's positions
        }
    }
}

}  // namespace

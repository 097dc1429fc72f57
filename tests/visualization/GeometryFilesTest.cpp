// The geometry files of one import: a file is read once whatever its spelling, a file that did
// not load is tried once and reported once, and the import's budget of loaded geometry stops
// loading with one host log line.
#include "tests/visualization/BuilderSupport.h"

#include "platform/host/ExtReference.h"
#include "platform/host/znFastGeometryLoader.h"
#include "platform/host/znLog.h"

#include <filesystem>
#include <vector>

namespace BuilderTests {
namespace {

/// The ExtReference node of the i-th part of partsNaming.
osg::NodePtr referenceOf(const osg::NodePtr& root, unsigned int i) {
    return at(root, {0, i, 0, 0});
}

std::string filePathOf(const osg::NodePtr& node) {
    const osg::ExtReferencePtr reference = node ? osg::ExtReferencePtr::dcast(node->getCore()) : osg::ExtReferencePtr();
    return reference ? reference->getFilePath() : "<not a file reference>";
}

class GeometryFiles : public BuilderTest {
protected:
    void SetUp() override {
        BuilderTest::SetUp();
        std::filesystem::create_directories(directory / "sub");
        std::filesystem::copy_file(dataPath("geometry/wheel.wrl"), directory / "tri.wrl");
        std::filesystem::copy_file(dataPath("geometry/wheel.wrl"), directory / "same-text.wrl");
        std::filesystem::copy_file(dataPath("geometry/broken.wrl"), directory / "broken.wrl");
        std::filesystem::create_symlink(directory / "tri.wrl", directory / "link.wrl");
    }
    std::string inDirectory(const char* name) const { return (directory / name).string(); }
};

/// A builder whose budget of loaded geometry is `limit` bytes.
class BudgetedStructure : public Structure {
public:
    explicit BudgetedStructure(std::uint64_t limit) { loadedGeometryLimit = limit; }
};

TEST_F(GeometryFiles, OneFileIsReadOnceWhateverItsSpelling) {
    const std::vector<std::string> spellings = {"tri.wrl",        "./tri.wrl", "././tri.wrl",          ".//tri.wrl",
                                                "sub/../tri.wrl", "link.wrl",  inDirectory("tri.wrl"), "same-text.wrl"};
    Structure structure;
    const osg::NodePtr root = import(structure, writeDocument(partsNaming(spellings)));
    // The file with the same text is another file; every spelling of tri.wrl is one.
    EXPECT_EQ(znFastGeometryLoader::loads().size(), 2u);
    EXPECT_EQ(structure.cachedFiles(), 2u);
    for (unsigned int i = 0; i < spellings.size(); ++i) {
        SCOPED_TRACE(spellings[i]);
        const osg::NodePtr reference = referenceOf(root, i);
        ASSERT_TRUE(reference);
        EXPECT_EQ(reference->getNChildren(), 1u);
    }
    EXPECT_TRUE(znLog::lines().empty());
}

TEST_F(GeometryFiles, FileThatDoesNotLoadIsTriedAndReportedOncePerImport) {
    // A broken file placed many times, and a missing one under two spellings.
    std::vector<std::string> locations(40, "broken.wrl");
    locations.push_back("missing.wrl");
    locations.push_back("./missing.wrl");
    locations.push_back("./broken.wrl");
    const std::string document = writeDocument(partsNaming(locations));
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        znHost::resetRecords();
        Structure structure;
        const osg::NodePtr root = import(structure, document);
        EXPECT_EQ(znFastGeometryLoader::loadCount(inDirectory("broken.wrl")), 1);
        EXPECT_EQ(znFastGeometryLoader::loads().size(), 1u);
        ASSERT_EQ(znLog::lines().size(), 2u);
        EXPECT_NE(znLog::lines()[0].find(inDirectory("broken.wrl")), std::string::npos) << znLog::lines()[0];
        EXPECT_EQ(znLog::lines()[1], "Geometry file '" + inDirectory("missing.wrl") + "' named in '" + document +
                                         "' is not loaded: No such file or directory");
        // Every use keeps its place in the scene: the reference, with the path it was reported by.
        for (unsigned int i = 0; i < locations.size(); ++i) {
            const osg::NodePtr reference = referenceOf(root, i);
            ASSERT_TRUE(reference) << i;
            EXPECT_EQ(reference->getNChildren(), 0u) << i;
            EXPECT_EQ(filePathOf(reference), inDirectory(i == 40 || i == 41 ? "missing.wrl" : "broken.wrl")) << i;
            EXPECT_EQ(structure.entry(2 * i + 2)->getLoadState(), Kelo::Visualization::GeometryLoaded) << i;
        }
    }
}

TEST_F(GeometryFiles, BudgetOfLoadedGeometryStopsLoadingWithOneLogLine) {
    std::vector<std::string> locations(40, "tri.wrl");
    locations.push_back("same-text.wrl");
    locations.push_back("tri.wrl");
    const std::string document = writeDocument(partsNaming(locations));

    // Copies count as well as reads: a few copies of the triangle fit in 4 KB, forty do not.
    BudgetedStructure structure(4096);
    const osg::NodePtr root = import(structure, document);
    unsigned int loaded = 0;
    while (loaded < locations.size() && referenceOf(root, loaded)->getNChildren() == 1) ++loaded;
    EXPECT_GE(loaded, 2u);
    EXPECT_LT(loaded, 40u);
    // Once the budget is reached nothing loads: no copy, and no further file is read.
    for (unsigned int i = loaded; i < locations.size(); ++i) {
        EXPECT_EQ(referenceOf(root, i)->getNChildren(), 0u) << i;
        EXPECT_EQ(filePathOf(referenceOf(root, i)), inDirectory(locations[i].c_str())) << i;
    }
    EXPECT_EQ(znFastGeometryLoader::loadCount(inDirectory("same-text.wrl")), 0);
    ASSERT_EQ(znLog::lines().size(), 1u);
    EXPECT_EQ(znLog::lines()[0], "The import of '" + document + "' reaches its budget of 0 MB of loaded geometry at '" +
                                     inDirectory("tri.wrl") +
                                     "'; that file and every geometry file after it are left unloaded.");

    // A file bigger than the whole budget is read, found too big and left out.
    znHost::resetRecords();
    BudgetedStructure tiny(16);
    const osg::NodePtr none = import(tiny, document);
    EXPECT_EQ(znFastGeometryLoader::loads().size(), 1u);
    EXPECT_EQ(referenceOf(none, 0)->getNChildren(), 0u);
    EXPECT_EQ(znLog::lines().size(), 1u);

    // The real budget leaves such an import alone.
    znHost::resetRecords();
    Structure unbounded;
    const osg::NodePtr all = import(unbounded, document);
    for (unsigned int i = 0; i < locations.size(); ++i) EXPECT_EQ(referenceOf(all, i)->getNChildren(), 1u) << i;
    EXPECT_TRUE(znLog::lines().empty());
}

TEST(GeometryFileCache, NormalisedPathNamesTheSameFile) {
    struct Case {
        const char* path;
        const char* normalised;
    };
    const Case cases[] = {
        // "." and empty directory components go
        {"tri.wrl", "tri.wrl"},
        {"./tri.wrl", "tri.wrl"},
        {"././/tri.wrl", "tri.wrl"},
        {"/cad/./parts//tri.wrl", "/cad/parts/tri.wrl"},
        {"//cad/tri.wrl", "/cad/tri.wrl"},
        // ".." stays: through a link it leads elsewhere than the text suggests
        {"sub/../tri.wrl", "sub/../tri.wrl"},
        // the last component stays as written: "a/" and "a/." name a directory, "a" need not
        {"a/", "a/"},
        {"a/.", "a/."},
        {"./", "./"},
        {".//", "./"},
        {"", ""},
    };
    std::string out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Kelo::Visualization::GeometryFileCache::normalisePath(c.path, out);
        EXPECT_EQ(out, c.normalised);
    }
}

}  // namespace
}  // namespace BuilderTests

// Representation loading: the host loader reads each file once per import, later uses get copies
// sharing the first load's materials; the "mb" option text and the host's list of loaded
// geometries are put back after every load, also when the loader throws.
#include "tests/visualization/BuilderSupport.h"

#include "platform/host/ExtReference.h"
#include "platform/host/UberMaterial.h"
#include "platform/host/znFastGeometryLoader.h"
#include "platform/host/znFileIO.h"
#include "platform/host/znLog.h"
#include "platform/host/znMaterials.h"
#include "platform/host/znScenegraph.h"
#include "platform/osg/Geometry.h"
#include "platform/osg/MaterialGroup.h"
#include "platform/osg/MaterialPool.h"
#include "platform/osg/SceneFileHandler.h"
#include "xml/cad/CADRepresentation.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace BuilderTests {
namespace {

using namespace Kelo::Visualization;

std::string mbOptions() {
    const char* text = osg::SceneFileHandler::the().getOptions("mb");
    return text ? text : "<absent>";
}

/// Every material met below `node` (material groups and geometry), depth first.
std::vector<osg::MaterialPtr> materialsBelow(const osg::NodePtr& node) {
    std::vector<osg::MaterialPtr> materials;
    osg::visitSubtree(node, [&materials](const osg::Node& each) {
        if (auto group = osg::MaterialGroupPtr::dcast(each.getCore())) materials.push_back(group->getMaterial());
        if (auto geometry = osg::GeometryPtr::dcast(each.getCore())) materials.push_back(geometry->getMaterial());
    });
    return materials;
}

std::string filePathOf(const osg::NodePtr& node) {
    const osg::ExtReferencePtr reference = node ? osg::ExtReferencePtr::dcast(node->getCore()) : osg::ExtReferencePtr();
    return reference ? reference->getFilePath() : "<not a file reference>";
}

class Loading : public BuilderTest {
protected:
    void SetUp() override {
        BuilderTest::SetUp();
        osg::SceneFileHandler::the().setOptions("mb", "");
    }
    void TearDown() override {
        znFastGeometryLoader::setLoadHook(nullptr);
        osg::SceneFileHandler::the().setOptions("mb", "");
        BuilderTest::TearDown();
    }
};

TEST_F(Loading, ReadsEachFileOnceAndCopiesItForLaterUses) {
    Structure structure;
    const osg::NodePtr root = import(structure, dataPath("loading.plmxml"));
    const osg::NodePtr graph = at(root, {0});
    ASSERT_TRUE(graph);
    const std::string wheel = dataPath("geometry/wheel.wrl"), block = dataPath("geometry/block.wrl"),
                      broken = dataPath("geometry/broken.wrl");

    // The first entry naming a file loads it; the copies cost no file access.
    EXPECT_EQ(znFastGeometryLoader::loadCount(wheel), 1);
    EXPECT_EQ(znFastGeometryLoader::loadCount(block), 1);
    EXPECT_EQ(znFastGeometryLoader::loadCount(dataPath("geometry/missing.wrl")), 0);  // no such file: not tried
    EXPECT_EQ(znFastGeometryLoader::loadCount(broken), 1);  // a failed load is not tried again
    EXPECT_EQ(structure.cachedFiles(), 4u);

    // Assembly parts: representation node, then the file reference, then the loaded subtree.
    const osg::NodePtr bolt = at(graph, {0, 0}), p7 = at(graph, {1, 0});
    EXPECT_EQ(nameOf(bolt), "Bolt-geom");
    EXPECT_EQ(nameOf(p7), "p7-geom");
    EXPECT_EQ(filePathOf(at(bolt, {0})), wheel);
    EXPECT_EQ(filePathOf(at(p7, {0})), wheel);
    ASSERT_EQ(at(bolt, {0})->getNChildren(), 1u);
    ASSERT_EQ(at(p7, {0})->getNChildren(), 1u);
    EXPECT_NE(at(bolt, {0, 0}), at(p7, {0, 0}));
    const auto original = materialsBelow(at(bolt, {0})), copy = materialsBelow(at(p7, {0}));
    ASSERT_FALSE(original.empty());
    EXPECT_EQ(original, copy);  // the same material objects

    // Format texts are compared exactly: "wrl" stays unloaded.
    const osg::NodePtr lower = at(graph, {4, 0});
    EXPECT_EQ(lower->getNChildren(), 0u);

    // A missing or unreadable file: the reference with its path, nothing below it.
    EXPECT_EQ(filePathOf(at(graph, {5, 0, 0})), dataPath("geometry/missing.wrl"));
    EXPECT_EQ(at(graph, {5, 0, 0})->getNChildren(), 0u);
    EXPECT_EQ(filePathOf(at(graph, {6, 1, 0})), broken);
    EXPECT_EQ(at(graph, {6, 1, 0})->getNChildren(), 0u);
    // The build names the representation whose format no loader reads; then one line per file
    // that did not load: the loader says why it refused one, the import names the one that does
    // not exist.
    ASSERT_EQ(znLog::lines().size(), 3u);
    EXPECT_EQ(znLog::lines()[0], "Representation 'r_lower' in '" + dataPath("loading.plmxml") +
                                     "' is of the format 'wrl', which no loader reads; it is not loaded.");
    EXPECT_EQ(znLog::lines()[1], "Geometry file '" + dataPath("geometry/missing.wrl") + "' named in '" +
                                     dataPath("loading.plmxml") + "' is not loaded: No such file or directory");
    EXPECT_NE(znLog::lines()[2].find(broken), std::string::npos) << znLog::lines()[2];

    const EntryLoadState expected[] = {Loaded,         Loaded,         GeometryLoaded, Loaded,        GeometryLoaded,
                                       GeometryLoaded, Loaded,         Loaded,         Loaded,        GeometryLoaded,
                                       Loaded,         GeometryLoaded, GeometryLoaded, GeometryLoaded};
    ASSERT_EQ(structure.getEntryCount(), std::size(expected));
    for (unsigned int id = 0; id < structure.getEntryCount(); ++id) {
        EXPECT_EQ(structure.entry(id)->getLoadState(), expected[id]) << id;
        EXPECT_TRUE(structure.entry(id)->isActive()) << id;
    }
}

TEST_F(Loading, SolidPartCarriesItsGeometryBelowTheHolder) {
    Structure structure;
    const osg::NodePtr graph = at(import(structure, dataPath("loading.plmxml")), {0});
    ASSERT_TRUE(graph);
    // i3: material node, then the part node; the part entry stands for the representation.
    EXPECT_TRUE(hasCore<osg::MaterialGroup>(at(graph, {2})));
    const osg::NodePtr part = at(graph, {3});
    EXPECT_EQ(nameOf(part), "Block");
    StructureEntry* entry = structure.entry(5);
    EXPECT_EQ(entry->getNode(), part);
    EXPECT_EQ(entry->getElement()->getId(), "r_block");
    ASSERT_EQ(part->getNChildren(), 2u);
    const osg::NodePtr holder = at(part, {0});
    EXPECT_EQ(holder, entry->getGeometryHolder());
    EXPECT_TRUE(hasCore<osg::MaterialGroup>(holder));
    EXPECT_EQ(filePathOf(at(holder, {0})), dataPath("geometry/block.wrl"));
    EXPECT_EQ(at(holder, {0})->getNChildren(), 1u);
    // The representation's transform node is named after the part and stays empty.
    EXPECT_EQ(nameOf(at(part, {1})), "Block");
    EXPECT_EQ(at(part, {1})->getNChildren(), 0u);
    EXPECT_EQ(at(graph, {2})->getNChildren(), 0u);  // the material node itself never gets children
}

TEST_F(Loading, SolidPartKeepsItsFirstRepresentation) {
    Structure structure;
    const osg::NodePtr part = at(import(structure, dataPath("loading.plmxml")), {0, 7});
    ASSERT_TRUE(part);
    EXPECT_EQ(nameOf(part), "TwoSolid");
    StructureEntry* entry = structure.entry(13);
    EXPECT_EQ(entry->getElement()->getId(), "r_block");
    // The first representation's copy of block.wrl, then the two representations' transform nodes.
    ASSERT_EQ(part->getNChildren(), 3u);
    EXPECT_EQ(filePathOf(at(part, {0})), dataPath("geometry/block.wrl"));
    EXPECT_EQ(nameOf(at(part, {1})), "TwoSolid");
    EXPECT_EQ(nameOf(at(part, {2})), "<none>");
    EXPECT_EQ(at(part, {2})->getNChildren(), 0u);
    EXPECT_EQ(entry->getChildCount(), 0u);
}

TEST_F(Loading, LocationsAreJoinedToTheDocumentDirectoryUnlessAbsolute) {
    const std::string absolute = dataPath("geometry/wheel.wrl");
    const std::string path = writeDocument(R"(
        <InstanceGraph rootRefs="#a #b"><Instance id="a" partRef="#pa"/><Instance id="b" partRef="#pb"/>
          <Part id="pa" name="A" representationRefs="#ra"/><Part id="pb" name="B" representationRefs="#rb"/>
        </InstanceGraph>
        <Representation id="ra" format="WRL" location=")" +
                                           absolute + R"("/>
        <Representation id="rb" format="WRL" location="sub/thing.wrl"/>)");
    Structure structure;
    const osg::NodePtr graph = at(import(structure, path, false), {0});
    EXPECT_EQ(filePathOf(at(graph, {0, 0, 0})), absolute);
    EXPECT_EQ(filePathOf(at(graph, {1, 0, 0})), (directory / "sub/thing.wrl").string());
    EXPECT_TRUE(znFastGeometryLoader::loads().empty());
}

TEST_F(Loading, MillimetreUnitsAreSetForTheLoadAndTheTextPutBack) {
    struct Case {
        const char* before;
        const char* during;
    };
    const Case cases[] = {
        // the first "importunits=" entry is replaced up to the next ','
        {"importunits=Inch,foo=1", "importunits=Millimeter,foo=1"},
        {"foo=1,importunits=Inch", "foo=1,importunits=Millimeter"},
        {"importunits=Inch,importunits=Foot", "importunits=Millimeter,importunits=Foot"},
        {"importunits=Millimeter", "importunits=Millimeter"},
        // no entry: one is appended
        {"", "importunits=Millimeter"},
        {"foo=1", "foo=1,importunits=Millimeter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        znHost::resetRecords();
        osg::SceneFileHandler::the().setOptions("mb", c.before);
        Structure structure;
        import(structure, dataPath("loading.plmxml"));
        ASSERT_FALSE(znFastGeometryLoader::loads().empty());
        for (const auto& record : znFastGeometryLoader::loads()) EXPECT_EQ(record.mbOptions, c.during) << record.path;
        EXPECT_EQ(mbOptions(), c.before);
    }
}

TEST_F(Loading, OnlyTheRecordsOfThisLoadLeaveTheLoadedGeometriesList) {
    znFileIO::editLoadedGeometriesList().push_back(loadedS{"/elsewhere/other.wrl"});
    Structure structure;
    import(structure, dataPath("loading.plmxml"));  // two successful loads and two failed ones
    const auto& records = znFileIO::editLoadedGeometriesList();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].path, "/elsewhere/other.wrl");
}

TEST_F(Loading, AnErrorFromTheHostLoaderLeavesOptionsAndRecordsAsTheyWere) {
    osg::SceneFileHandler::the().setOptions("mb", "importunits=Inch");
    znFileIO::editLoadedGeometriesList().push_back(loadedS{"/elsewhere/other.wrl"});
    znFastGeometryLoader::setLoadHook([](const std::string&) { throw std::runtime_error("loader failed"); });
    Structure structure;
    structure.load(dataPath("loading.plmxml"));
    structure.build();
    structure.loadEntry(0);
    structure.loadEntry(1);
    EXPECT_THROW(structure.loadEntry(2), std::runtime_error);
    EXPECT_EQ(mbOptions(), "importunits=Inch");
    ASSERT_EQ(znFileIO::editLoadedGeometriesList().size(), 1u);
    EXPECT_EQ(structure.entry(2)->getLoadState(), GeometryNotLoaded);
    EXPECT_EQ(structure.entry(2)->getNode()->getNChildren(), 0u);

    // The same entry loads once the loader works again.
    znFastGeometryLoader::setLoadHook(nullptr);
    structure.loadEntry(2);
    EXPECT_EQ(structure.entry(2)->getLoadState(), GeometryLoaded);
    EXPECT_EQ(at(structure.entry(2)->getNode(), {0})->getNChildren(), 1u);  // the error was not remembered
}

TEST_F(Loading, MaterialsGoToTheScenePoolAndAreConvertedWhenTheHostAsks) {
    znFileIO::setConvertToUberMaterials(true);
    Structure structure;
    const osg::NodePtr graph = at(import(structure, dataPath("loading.plmxml")), {0});
    const osg::NodePtr poolNode = znMaterials::findMaterialPool(znScenegraph::getRoot(), false, true, 0);
    ASSERT_TRUE(poolNode);
    const auto& pooled = osg::MaterialPoolPtr::dcast(poolNode->getCore())->getMaterials();

    const osg::NodePtr holder = at(graph, {3, 0});
    const auto materials = materialsBelow(holder);
    ASSERT_GE(materials.size(), 2u);  // the holder's and the file's
    for (const osg::MaterialPtr& material : materials) {
        EXPECT_TRUE(osg::UberMaterialPtr::dcast(material));
        EXPECT_NE(std::find(pooled.begin(), pooled.end(), material), pooled.end());
    }
    // The material node the holder was copied from is not part of any load.
    const osg::MaterialPtr template_ = osg::MaterialGroupPtr::dcast(at(graph, {2})->getCore())->getMaterial();
    EXPECT_FALSE(osg::UberMaterialPtr::dcast(template_));
}

TEST_F(Loading, SceneWithoutMaterialPoolLoadsAllTheSame) {
    const osg::NodePtr sceneRoot = znScenegraph::getRoot();
    const osg::NodePtr poolNode = znMaterials::findMaterialPool(sceneRoot, false, true, 0);
    ASSERT_TRUE(poolNode);
    osg::beginEditCP(sceneRoot);
    sceneRoot->subChild(poolNode);
    osg::endEditCP(sceneRoot);
    Structure structure;
    const osg::NodePtr graph = at(import(structure, dataPath("loading.plmxml")), {0});
    EXPECT_EQ(at(graph, {0, 0, 0})->getNChildren(), 1u);
}

TEST_F(Loading, ReferencedFilesOffTouchesNoFile) {
    Structure structure;
    const osg::NodePtr graph = at(import(structure, dataPath("loading.plmxml"), false), {0});
    EXPECT_TRUE(znFastGeometryLoader::loads().empty());
    EXPECT_EQ(structure.cachedFiles(), 0u);
    EXPECT_EQ(filePathOf(at(graph, {0, 0, 0})), dataPath("geometry/wheel.wrl"));
    EXPECT_EQ(at(graph, {0, 0, 0})->getNChildren(), 0u);
    EXPECT_EQ(structure.entry(2)->getLoadState(), GeometryLoaded);
}

TEST_F(Loading, LoadedEntryIsNotLoadedTwice) {
    Structure structure;
    import(structure, dataPath("loading.plmxml"));
    const osg::NodePtr node = structure.entry(2)->getNode();
    structure.loadEntry(2);
    EXPECT_EQ(node->getNChildren(), 1u);
    EXPECT_EQ(znFastGeometryLoader::loadCount(dataPath("geometry/wheel.wrl")), 1);
}

TEST_F(Loading, CachedNodesOutliveTheStructureOnlyInTheScene) {
    osg::NodePtr root;
    osg::NodePtr loaded;
    {
        Structure structure;
        root = import(structure, dataPath("loading.plmxml"));
        loaded = at(root, {0, 0, 0, 0, 0});
        ASSERT_TRUE(loaded);
    }
    // Once the structure is gone, the scene (and this test) hold the nodes.
    EXPECT_EQ(loaded->getParent(), at(root, {0, 0, 0, 0}));
    EXPECT_EQ(filePathOf(at(root, {0, 0, 0, 0})), dataPath("geometry/wheel.wrl"));
}

}  // namespace
}  // namespace BuilderTests

// Loading the document and building the root: file-name part, failures, documents without
// product definitions or instance graphs.
#include "tests/visualization/BuilderSupport.h"

#include "platform/host/znLog.h"

namespace BuilderTests {
namespace {

// The part is cut at whichever of slash and backslash comes last, whatever the platform. For
// cad/sub\car.plmxml that is the backslash, giving car.plmxml; further dots, as in car.v2.plmxml,
// stay in the name.
TEST(BuilderFileName, IsTheTextAfterTheLastSeparator) {
    struct Case {
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        // either separator, the last one counts
        {"D:\\cad\\car.plmxml", "car.plmxml"},
        {"/work/cad/car.plmxml", "car.plmxml"},
        {"cad/sub\\car.plmxml", "car.plmxml"},
        {"cad\\sub/car.v2.plmxml", "car.v2.plmxml"},
        // no separator: the whole text
        {"car.plmxml", "car.plmxml"},
        {"", ""},
        // a trailing separator leaves nothing
        {"cad/", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(PLMXMLProductStructure::fileNamePart(c.path), c.name);
    }
}

using Build = BuilderTest;

// Four ways to fail: a path that does not exist, a root element in the wrong case (names in XML
// are case-sensitive), elements left unclosed, and a directory in place of a file.
TEST_F(Build, LoadAnswersFalseForFilesTheDocumentRefuses) {
    const std::string paths[] = {
        (directory / "missing.plmxml").string(),
        write("wrong-root.plmxml", "<plmxml><ProductDef/></plmxml>"),
        write("broken.plmxml", "<PLMXML><ProductDef>"),
        directory.string(),
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        Structure structure;
        EXPECT_FALSE(structure.load(path));
        // The path is kept all the same: the root is named after it.
        EXPECT_EQ(nameOf(structure.build()), PLMXMLProductStructure::fileNamePart(path));
        // After a failed load build still gives a named root, but no entries are made.
        EXPECT_EQ(structure.getEntryCount(), 0u);
    }
    // The refusal is told by the return value alone; nothing is written to the host's log.
    EXPECT_TRUE(znLog::lines().empty());
}

// Without a ProductDef the root still gets its name and transform core, yet no entry: entries
// begin with the product definition.
TEST_F(Build, DocumentWithoutProductDefinitionGivesABareRoot) {
    Structure structure;
    const osg::NodePtr root = import(structure, write("empty.plmxml", "<PLMXML><Other/></PLMXML>"));
    ASSERT_TRUE(root);
    EXPECT_EQ(nameOf(root), "empty.plmxml");
    EXPECT_TRUE(hasCore<osg::Transform>(root));
    EXPECT_EQ(root->getNChildren(), 0u);
    EXPECT_EQ(structure.getEntryCount(), 0u);
}

TEST_F(Build, ProductDefinitionWithoutGraphsGivesTheRootEntryOnly) {
    Structure structure;
    const osg::NodePtr root = import(structure, writeDocument("<Part id=\"p\"/>"));
    EXPECT_EQ(root->getNChildren(), 0u);
    ASSERT_EQ(structure.getEntryCount(), 1u);
    // The product definition's entry, id 0, stands for the root node itself rather than for a
    // child of it. Loading it has no geometry to add and leaves it as Loaded.
    EXPECT_EQ(structure.entry(0)->getNode(), root);
    EXPECT_EQ(structure.entry(0)->getChildCount(), 0u);
    EXPECT_EQ(structure.entry(0)->getLoadState(), Kelo::Visualization::Loaded);
}

// The graph counts differ on purpose: one in the first definition, two in the second. Building
// both would give the root three children, building the second alone two. The single graph adds a
// child node but no entry of its own.
TEST_F(Build, OnlyTheFirstProductDefinitionIsBuilt) {
    Structure structure;
    const osg::NodePtr root = import(structure, write("two.plmxml", R"(<PLMXML>
        <ProductDef id="first"><InstanceGraph/></ProductDef>
        <ProductDef id="second"><InstanceGraph/><InstanceGraph/></ProductDef></PLMXML>)"));
    EXPECT_EQ(root->getNChildren(), 1u);
    ASSERT_EQ(structure.getEntryCount(), 1u);
    EXPECT_EQ(structure.entry(0)->getElement()->getId(), "first");
}

}  // namespace
}  // namespace BuilderTests

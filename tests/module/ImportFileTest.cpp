/*
 * Drives znPLMXMLModule directly, without the command or its dialog: most tests pass the path of a
 * fixture or scratch document to importFile and compare the returned node tree and the host's
 * records with exact expectations. Those records (log lines, geometry loads, live option objects,
 * update calls) are read through static functions and shared, so resetRecords clears them between
 * imports whose log lines are compared separately. Failure takes three forms here: an unreadable
 * document gives a null node and two log lines, a null path gives a null node and no line, and an
 * exception from the geometry loader reaches the caller. One test uses no file and hands a
 * hand-built chain of nodes to convertTransforms.
 */
#include "tests/module/ModuleTestSupport.h"

#include "module/znPLMXMLModule.h"
#include "platform/host/HostRecords.h"
#include "platform/host/ExtReference.h"
#include "platform/host/Transform3D.h"
#include "platform/host/znFastGeometryLoader.h"
#include "platform/host/znImportOptions.h"
#include "platform/host/znLog.h"
#include "platform/host/znNodeUtils.h"
#include "platform/host/znScenegraph.h"
#include "platform/osg/SceneFileHandler.h"
#include "platform/osg/Transform.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

using namespace moduletest;

namespace {

class ImportFileTest : public HostTest {
protected:
    // GoogleTest constructs a new fixture object for each TEST_F, so every test starts with its
    // own module.
    znPLMXMLModule module;
};

// Compares type objects by address, so only a core of exactly osg::Transform matches and one of a
// derived type does not. A node without a core yields false before its type is read.
bool isPlainTransform(const osg::NodePtr& node) {
    return node->getCore() && &node->getCore()->getType() == &osg::Transform::getClassType();
}

/// A file of the given bytes in the test's temporary folder, removed at the end.
class ScratchFile {
public:
    // The stream is a temporary, so it is flushed and closed at the end of the statement, before
    // the importer can open the path. Binary mode and the string's own length keep NUL bytes and
    // line ends as given.
    ScratchFile(const std::string& name, const std::string& bytes) : path(testing::TempDir() + name) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    ~ScratchFile() { std::filesystem::remove(path); }
    // A copy would delete the same file a second time, or while the other object still needs it.
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    const std::string path;
};

// A count of zero or less gives an empty string.
std::string repeated(const std::string& piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += piece;
    return text;
}

}  // namespace

// The texts of the two log lines, one case per way a document fails to load.
TEST_F(ImportFileTest, FileThatCannotBeReadLogsItsPathAndWhyAndGivesNoNode) {
    const ScratchFile empty("import_file_empty.plmxml", "");
    const ScratchFile truncated("import_file_truncated.plmxml", "<PLMXML>\n  <ProductDef id=\"pd\">\n    <Part");
    const ScratchFile unclosed("import_file_unclosed.plmxml", "<PLMXML>\n<ProductDef>\n</PLMXML>\n");
    // The root and 1000 nested elements make 1001 levels, one more than the expected message
    // allows.
    const ScratchFile deep("import_file_deep.plmxml", "<PLMXML>" + repeated("<a>", 1000) + repeated("</a>", 1000) +
                                                          "</PLMXML>");
    std::string attributes;
    // Counts from 0 to 1000 inclusive, which makes 1001 attributes, one past the limit. The names
    // must differ, because a repeated attribute is an XML error of its own and would give another
    // message.
    for (int i = 0; i <= 1000; ++i) attributes += " a" + std::to_string(i) + "=\"\"";
    const ScratchFile wide("import_file_wide.plmxml", "<PLMXML><ProductDef" + attributes + "/></PLMXML>");
    // The root's name has 100 characters; the expected log text keeps the first 80 and adds "...".
    const ScratchFile longRoot("import_file_long_root.plmxml", "<" + std::string(100, 'r') + "/>");
    const ScratchFile prolog("import_file_prolog.plmxml", "<?xml version=\"1.0\"?>\n<!-- nothing else -->\n");
    // The explicit length of 6 is needed because the bytes include NULs, at which a plain literal
    // would end. They are the little-endian byte order mark, '<' as 3C 00, and 00 D8, which reads
    // as the unit D800: a high surrogate with no partner.
    const ScratchFile utf16("import_file_utf16.plmxml", std::string("\xFF\xFE<\0\x00\xD8", 6));
    // Every id-less occurrence copies the long id of its product definition.
    const std::string ids = "<PLMXML><ProductDef id=\"" + std::string(65536, 'x') + "\">" +
                            repeated("<Occurrence/>", 2000) + "</ProductDef></PLMXML>";
    const ScratchFile longIds("import_file_ids.plmxml", ids);
    // The bound grows with the document: 1 MiB plus 16 times its size. This text is 91,584 bytes
    // long, so the bound is 2,513,920, while 2000 copies of a 65,536-byte id would need about 131
    // million.
    const std::string idBound = std::to_string((1u << 20) + 16 * ids.size());
    // The folder carries the .plmxml ending, so its name looks like that of any other document and
    // only its kind differs.
    const std::string folder = testing::TempDir() + "import_file_folder.plmxml";
    std::filesystem::create_directory(folder);
    struct Case {
        std::string path;
        std::string why;
    };
    // Each row pairs a path with the end of the second log line; the first line is the same for
    // all rows apart from the path. The /dev/null row relies on a POSIX system.
    const Case cases[] = {
        {"", "no such file"},
        {dataPath("missing.plmxml"), "no such file"},
        {folder, "a directory"},
        {"/dev/null", "not a regular file"},
        {empty.path, "an empty file"},
        {dataPath("not-plmxml.plmxml"), "XML whose root is 'Assembly', not PLMXML"},
        {longRoot.path, "XML whose root is '" + std::string(80, 'r') + "...', not PLMXML"},  // a line's worth
        {prolog.path, "XML without a root element"},
        {utf16.path, "not XML: its UTF-16LE text holds a unit that is no character"},
        {dataPath("box.wrl"), "not XML: Error document empty. (line 1, column 1)"},
        {truncated.path, "not XML: Failed to read Element name (line 3, column 6)"},
        {unclosed.path, "not XML: Error reading end tag. (line 3, column 1)"},
        {deep.path, "PLM XML that the import refused: elements nested deeper than 1000 levels"},
        {wide.path, "PLM XML that the import refused: an element with more than 1000 attributes"},
        {longIds.path,
         "PLM XML that the import refused: the ids made for its elements without one would pass " + idBound + " bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Without this the lines of earlier rows would still be in the log, and the comparison
        // below is with the whole log.
        znHost::resetRecords();
        EXPECT_FALSE(module.importFile(c.path.c_str()));
        EXPECT_EQ(znLog::lines(),
                  (std::vector<std::string>{"Couldn't open '" + c.path + "'!", "'" + c.path + "': " + c.why}));
        // The import options must be gone after a failed import too, whichever check ended it.
        EXPECT_EQ(znImportOptions::liveCount(), 0);
    }
    // ScratchFile looks after files only, so the folder is removed by hand.
    std::filesystem::remove(folder);
}

TEST_F(ImportFileTest, NullPathGivesNoNodeAndLogsNothing) {
    // Null differs from the empty path in the table above, which is reported as "no such file"
    // with two lines.
    EXPECT_FALSE(module.importFile(nullptr));
    EXPECT_TRUE(znLog::lines().empty());
    EXPECT_EQ(znImportOptions::liveCount(), 0);
}

TEST_F(ImportFileTest, RootIsDetachedNamedAfterTheFileAndCarriesThePath) {
    const osg::UInt32 sceneChildren = znScenegraph::getRoot()->getNChildren();
    // empty.plmxml is a document that imports without error, unlike the zero-byte scratch file
    // above, so it must still give a named root.
    for (const char* file : {"simple.plmxml", "empty.plmxml"}) {
        SCOPED_TRACE(file);
        const std::string path = dataPath(file);
        const osg::NodePtr root = module.importFile(path.c_str());
        ASSERT_TRUE(root);
        EXPECT_FALSE(root->getParent());
        EXPECT_EQ(nameOf(root), file);
        const std::string* fileInfo = znNodeUtils::getFileInfo(root);
        // Stops the test here if no path was recorded, since the next line dereferences the
        // pointer.
        ASSERT_NE(fileInfo, nullptr);
        EXPECT_EQ(*fileInfo, path);
        EXPECT_EQ(znImportOptions::liveCount(), 0);
    }
    // The routine leaves the scene and the notifications to its callers.
    EXPECT_EQ(znScenegraph::getRoot()->getNChildren(), sceneChildren);
    // ImportCommandTest expects a single update for a command that imports several files, which
    // could not hold if each importFile call sent its own.
    EXPECT_EQ(znScenegraph::updateCalls(), 0);
    EXPECT_TRUE(znModuleBase::sentMessageIds().empty());
    EXPECT_TRUE(znLog::lines().empty());
}

TEST_F(ImportFileTest, EveryTransformIsConvertedAndSharedCoresStayShared) {
    const osg::NodePtr root = module.importFile(dataPath("simple.plmxml").c_str());
    ASSERT_TRUE(root);
    EXPECT_EQ(znFastGeometryLoader::loadCount(dataPath("box.wrl")), 1);

    const osg::NodePtr left = findNamed(root, "left");
    const osg::NodePtr right = findNamed(root, "right");
    // Both nodes are dereferenced below, so a missing one has to end the test here.
    ASSERT_TRUE(left && right);
    EXPECT_TRUE(osg::Transform3DPtr::dcast(left->getCore()));
    // Compares the core pointers, not their contents. A conversion that made a new core for each
    // node would give equal matrices but fail here, because the sharing would be lost.
    EXPECT_EQ(left->getCore(), right->getCore());
    // Index 1 is the y component; the translation has to survive the change of core type.
    EXPECT_FLOAT_EQ(osg::Transform3DPtr::dcast(left->getCore())->getTranslation()[1], 100.f);

    // The loaded geometry (below its ExtReference node) is walked as well: the file's own
    // transform is converted too, so no plain transform is left anywhere.
    int belowReferences = 0;
    for (const osg::NodePtr& node : subtree(root)) {
        EXPECT_FALSE(isPlainTransform(node)) << nameOf(node);
        if (osg::ExtReferencePtr::dcast(node->getCore()))
            for (const osg::NodePtr& loaded : subtree(node))
                if (osg::Transform3DPtr::dcast(loaded->getCore())) ++belowReferences;
    }
    // Keeps the loop above from passing emptily: with no geometry loaded below a reference, there
    // would be no transform there to check.
    EXPECT_GT(belowReferences, 0);
}

TEST_F(ImportFileTest, ErrorDuringImportPassesOnWithEverythingReleased) {
    // Sets a value other than the one the import uses, so that the restored value can be told from
    // the import's own.
    osg::SceneFileHandler::the().setOptions("mb", "importunits=Inch");
    std::string optionsDuringLoad;
    // The hook runs in the middle of the import, the one moment when the temporary option can be
    // observed. It copies the option before throwing, since the value is put back by the time the
    // exception reaches the test.
    znFastGeometryLoader::setLoadHook([&](const std::string&) {
        optionsDuringLoad = osg::SceneFileHandler::the().getOptions("mb");
        throw std::runtime_error("disk gone");
    });
    EXPECT_THROW(module.importFile(dataPath("simple.plmxml").c_str()), std::runtime_error);
    EXPECT_EQ(znImportOptions::liveCount(), 0);
    EXPECT_EQ(optionsDuringLoad, "importunits=Millimeter");
    EXPECT_STREQ(osg::SceneFileHandler::the().getOptions("mb"), "importunits=Inch");
    // The handler is a singleton that outlives the test, so a leftover "Inch" would carry over
    // into later tests.
    osg::SceneFileHandler::the().setOptions("mb", "");
}

TEST_F(ImportFileTest, ConversionWalksAVeryDeepTreeWithoutRecursion) {
    // Deep enough that one stack frame per level would overflow the stack.
    const int depth = 300000;
    // Holds every level by index, so the chain can be taken apart below without walking down it.
    std::vector<osg::NodePtr> chain;
    chain.reserve(depth);
    for (int level = 0; level < depth; ++level) {
        osg::NodePtr node = osg::Node::create();
        // Transforms at the two ends only: the levels between are walked but leave the host nothing to do.
        if (level == 0 || level == depth - 1) {
            osg::beginEditCP(node);
            node->setCore(osg::Transform::create());
            osg::endEditCP(node);
        }
        if (!chain.empty()) {
            osg::beginEditCP(chain.back());
            chain.back()->addChild(node);
            osg::endEditCP(chain.back());
        }
        chain.push_back(node);
    }

    // Called directly on the chain, because a document nested this deep would be refused at 1000
    // levels. The check on the last node shows that the walk got all the way to level 299,999.
    module.convertTransforms(chain.front());
    EXPECT_TRUE(osg::Transform3DPtr::dcast(chain.front()->getCore()));
    EXPECT_TRUE(osg::Transform3DPtr::dcast(chain.back()->getCore()));

    // Taken apart from the bottom, so releasing the chain does not recurse either.
    for (int level = depth - 1; level > 0; --level) {
        // Detaches the lowest remaining child each time: first level 299,999 from 299,998, and at
        // the end level 1 from level 0. Each detached node therefore has no children left of its
        // own.
        osg::beginEditCP(chain[level - 1]);
        chain[level - 1]->subChild(chain[level]);
        osg::endEditCP(chain[level - 1]);
    }
}

TEST_F(ImportFileTest, FileOutsideTheFolderIsReadAndNamedOnceNetworkPathsAndUrlsAreRefused) {
    namespace fs = std::filesystem;
    const fs::path top = fs::path(::testing::TempDir()) / "plmxml-locations";
    // Clears what an earlier run may have left, since a failed ASSERT returns before the removal
    // at the end; copy_file would report an error for a target that already exists.
    fs::remove_all(top);
    fs::create_directories(top / "doc");
    fs::copy_file(dataPath("box.wrl"), top / "box.wrl");
    fs::copy_file(dataPath("box.wrl"), top / "doc" / "inside.wrl");
    const std::string outside = (top / "box.wrl").string();
    // Writes a document into the doc folder and returns its path. The temporary stream is closed
    // before the return, so the file is complete when it is imported.
    const auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(top / "doc" / name, std::ios::binary) << text;
        return (top / "doc" / name).string();
    };
    /// The paths of the ExtReference nodes in the tree, in order.
    const auto references = [](const osg::NodePtr& root) {
        // Keeps the order of the walk and repeats a path for each node that names it, so the
        // comparisons below check order and number as well.
        std::vector<std::string> paths;
        for (const osg::NodePtr& node : subtree(root))
            if (const osg::ExtReferencePtr reference = osg::ExtReferencePtr::dcast(node->getCore()))
                paths.push_back(reference->getFilePath());
        return paths;
    };

    // The outside file through ".." and by its absolute path (one file, read once), a network
    // path twice, a URL, and a file in the folder.
    const std::string document = write("doc.plmxml", R"(<PLMXML><ProductDef id="pd">
        <InstanceGraph rootRefs="i"><Instance id="i" partRef="p"/>
        <Part id="p" name="P" representationRefs="r1 r2 r3 r4 r5 r6"/></InstanceGraph>
        <Representation id="r1" format="WRL" location="../box.wrl"/>
        <Representation id="r2" format="WRL" location=")" +
                                                         outside + R"("/>
        <Representation id="r3" format="WRL" location="//server/share/box.wrl"/>
        <Representation id="r4" format="WRL" location="http://server/box.wrl"/>
        <Representation id="r5" format="WRL" location="//server/share/box.wrl"/>
        <Representation id="r6" format="WRL" location="inside.wrl"/></ProductDef></PLMXML>)");
    const osg::NodePtr root = module.importFile(document.c_str());
    ASSERT_TRUE(root);
    EXPECT_EQ(
        znLog::lines(),
        (std::vector<std::string>{
            "Geometry file '" + (top / "doc" / "../box.wrl").string() + "' named in '" + document +
                "' is read from outside the document's folder: it is a relative path leading out of the folder.",
            "Geometry file '//server/share/box.wrl' named in '" + document + "' is not read: it is a network path.",
            "Geometry file 'http://server/box.wrl' named in '" + document + "' is not read: it is a URL.",
        }));
    // Of the six representations, r3, r4 and r5 are refused, while r1 and r2 name one file in two
    // ways. That leaves two reads, and three log lines, because the repeated share and the second
    // name of the outside file add none.
    EXPECT_EQ(znFastGeometryLoader::loads().size(), 2u);  // the outside file once, the inside one
    // The refused locations leave nothing in the scene that names them; the second use of the
    // outside file is a copy of the first.
    const std::string climbing = (top / "doc" / "../box.wrl").string();
    // The joined path keeps its ".." part, as operator/ does not normalise. The node for r2
    // carries the same climbing path although its location was absolute, since it copies the node
    // of r1.
    EXPECT_EQ(references(root), (std::vector<std::string>{climbing, climbing, (top / "doc" / "inside.wrl").string()}));

    // A PDM export names its files with '\' separators: a share written so is refused too, an
    // outside file named by its absolute path is named in the log, and a file named by an escaped
    // NUL is refused with the NUL shown.
    znHost::resetRecords();
    const std::string export_ = write("export.xml", R"(<PLMXML>
        <ProductRevision id="r"><AssociatedDataSet dataSetRef="#ds" role="IMAN_Rendering"/></ProductRevision>
        <DataSet id="ds" memberRefs="#f1 #f2 #f3"/>
        <ExternalFile id="f1" locationRef="\\server\share\box.wrl" format="wrl"/>
        <ExternalFile id="f2" locationRef=")" + outside +
                                                        R"(" format="wrl"/>
        <ExternalFile id="f3" locationRef="box%00.wrl" format="wrl"/>
        <ProductView rootRefs="o"><Occurrence id="o" instancedRef="#r"/></ProductView></PLMXML>)");
    const osg::NodePtr exported = module.importFile(export_.c_str());
    ASSERT_TRUE(exported);
    EXPECT_EQ(
        znLog::lines(),
        (std::vector<std::string>{
            "Geometry file '//server/share/box.wrl' named in '" + export_ + "' is not read: it is a network path.",
            "Geometry file '" + outside + "' named in '" + export_ +
                "' is read from outside the document's folder: it is an absolute path outside the folder.",
            "Geometry file 'box\\u0000.wrl' named in '" + export_ + "' is not read: it is a location holding a NUL byte.",
        }));
    // Only f2 reaches the scene; the two refused files leave no reference node.
    EXPECT_EQ(references(exported), std::vector<std::string>{outside});
    fs::remove_all(top);
}

TEST_F(ImportFileTest, ControlCharactersOfALocationReachTheLogAsEscapes) {
    // A location holding a terminal's escape sequences, raw and as character references.
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "plmxml-escapes";
    std::filesystem::create_directories(folder);
    const std::string document = (folder / "doc.plmxml").string();
    // Holds a raw ESC byte, U+009B as a character reference, and a line feed as one. The line feed
    // must be a reference, because an XML parser turns a literal line break in an attribute into a
    // space.
    const std::string location = "gone\x1b[2J&#x9b;&#10;.wrl";
    std::ofstream(document, std::ios::binary)
        << R"(<?xml version="1.0" encoding="UTF-8"?><PLMXML><ProductDef id="pd"><InstanceGraph rootRefs="i">
        <Instance id="i" partRef="p"/><Part id="p" representationRefs="r"/></InstanceGraph>
        <Representation id="r" format="WRL" location=")"
        << location << R"("/></ProductDef></PLMXML>)";
    // A geometry file that cannot be loaded costs a log line but does not fail the document, so a
    // root is still expected.
    ASSERT_TRUE(module.importFile(document.c_str()));
    EXPECT_EQ(znLog::lines(), std::vector<std::string>{"Geometry file '" + (folder / "").string() +
                                                       "gone\\u001b[2J\\u009b\\n.wrl' named in '" + document +
                                                       "' is not loaded: No such file or directory"});
    std::filesystem::remove_all(folder);
}

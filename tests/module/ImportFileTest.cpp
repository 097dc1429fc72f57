/*
 * Calls importFile and convertTransforms directly and judges them by the nodes they leave and by
 * the host's records: log lines, sent messages, scene updates and live import options. A file that
 * cannot be read gives a null node and a log line, while an exception from the geometry loader
 * passes through to the caller. On each of these ways out, no import options may stay alive.
 * HostTest clears the records before a test and fails it afterwards if edit faults were noted.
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

#include <set>
#include <stdexcept>

using namespace moduletest;

namespace {

// The module is an instance of the class linked into the test program, made anew for each test, so
// nothing here needs the plug-in library.
class ImportFileTest : public HostTest {
protected:
    znPLMXMLModule module;
};

// Compares the exact type rather than casting, so a core of a class derived from Transform does
// not count. A node without a core is no transform either.
bool isPlainTransform(const osg::NodePtr& node) {
    return node->getCore() && &node->getCore()->getType() == &osg::Transform::getClassType();
}

}  // namespace

TEST_F(ImportFileTest, FileThatCannotBeReadLogsItsPathAndGivesNoNode) {
    struct Case {
        const char* what;
        std::string path;
    };
    const Case cases[] = {
        {"empty path", ""},
        {"missing file", dataPath("missing.plmxml")},
        {"root element is not PLMXML", dataPath("not-plmxml.plmxml")},
        {"a geometry file", dataPath("box.wrl")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is compared as a whole, so the line from the previous case has to go first.
        znHost::resetRecords();
        EXPECT_FALSE(module.importFile(c.path.c_str()));
        EXPECT_EQ(znLog::lines(), std::vector<std::string>{"Couldn't open '" + c.path + "'!"});
        EXPECT_EQ(znImportOptions::liveCount(), 0);
    }
}

TEST_F(ImportFileTest, NullPathGivesNoNodeAndLogsNothing) {
    // Null is told apart from the empty path, which does log a line.
    EXPECT_FALSE(module.importFile(nullptr));
    EXPECT_TRUE(znLog::lines().empty());
    EXPECT_EQ(znImportOptions::liveCount(), 0);
}

TEST_F(ImportFileTest, RootIsDetachedNamedAfterTheFileAndCarriesThePath) {
    const osg::UInt32 sceneChildren = znScenegraph::getRoot()->getNChildren();
    for (const char* file : {"simple.plmxml", "empty.plmxml"}) {
        SCOPED_TRACE(file);
        const std::string path = dataPath(file);
        const osg::NodePtr root = module.importFile(path.c_str());
        ASSERT_TRUE(root);
        EXPECT_FALSE(root->getParent());
        EXPECT_EQ(nameOf(root), file);
        // The name keeps just the last part of the path; the full path survives only here.
        const std::string* fileInfo = znNodeUtils::getFileInfo(root);
        ASSERT_NE(fileInfo, nullptr);
        EXPECT_EQ(*fileInfo, path);
        EXPECT_EQ(znImportOptions::liveCount(), 0);
    }
    // The routine leaves the scene and the notifications to its callers.
    EXPECT_EQ(znScenegraph::getRoot()->getNChildren(), sceneChildren);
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
    ASSERT_TRUE(left && right);
    EXPECT_TRUE(osg::Transform3DPtr::dcast(left->getCore()));
    // Casting alone would pass if each node got its own converted copy. A shared core has to be
    // replaced once and the same new core given to both nodes.
    EXPECT_EQ(left->getCore(), right->getCore());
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
    // Without this the loop would also pass on a tree where no geometry had been attached below a
    // reference.
    EXPECT_GT(belowReferences, 0);
}

TEST_F(ImportFileTest, ErrorDuringImportPassesOnWithEverythingReleased) {
    osg::SceneFileHandler::the().setOptions("mb", "importunits=Inch");
    std::string optionsDuringLoad;
    znFastGeometryLoader::setLoadHook([&](const std::string&) {
        // Read inside the hook because the import's own setting exists only while it runs: Inch
        // before, Millimeter during the load, and Inch again once the exception has left
        // importFile.
        optionsDuringLoad = osg::SceneFileHandler::the().getOptions("mb");
        throw std::runtime_error("disk gone");
    });
    EXPECT_THROW(module.importFile(dataPath("simple.plmxml").c_str()), std::runtime_error);
    EXPECT_EQ(znImportOptions::liveCount(), 0);
    EXPECT_EQ(optionsDuringLoad, "importunits=Millimeter");
    EXPECT_STREQ(osg::SceneFileHandler::the().getOptions("mb"), "importunits=Inch");
    // The handler is shared by the whole process, so the option must not leak into later tests.
    osg::SceneFileHandler::the().setOptions("mb", "");
}

TEST_F(ImportFileTest, ConversionWalksAVeryDeepTreeWithoutRecursion) {
    // Deep enough that one stack frame per level would overflow the stack.
    const int depth = 300000;
    std::vector<osg::NodePtr> chain;
    chain.reserve(depth);
    for (int level = 0; level < depth; ++level) {
        osg::NodePtr node = osg::Node::create();
        // Transforms at the two ends only: the levels between are walked but leave the host nothing to do.
        if (level == 0 || level == depth - 1) {
            // Changes to a node go between begin and end, as HostTest fails the test on any
            // recorded edit fault.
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

    module.convertTransforms(chain.front());
    EXPECT_TRUE(osg::Transform3DPtr::dcast(chain.front()->getCore()));
    EXPECT_TRUE(osg::Transform3DPtr::dcast(chain.back()->getCore()));

    // Taken apart from the bottom, so releasing the chain does not recurse either.
    for (int level = depth - 1; level > 0; --level) {
        // By now chain[level] has no child left, so when the vector lets go of it, just that one
        // node is released.
        osg::beginEditCP(chain[level - 1]);
        chain[level - 1]->subChild(chain[level]);
        osg::endEditCP(chain[level - 1]);
    }
}

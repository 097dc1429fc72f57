// Switching loaded geometry on and off, the end of a load attempt, and what the structure's
// destruction releases.
#include "tests/visualization/HandBuiltStructure.h"
#include "visualization/NodeEditing.h"

#include <gtest/gtest.h>

using namespace Kelo::Visualization;
using Kelo::Visualization::Testing::HandBuiltStructure;
using Kelo::Visualization::Testing::makeNode;

namespace {

/// An entry whose node holds the loaded geometry (child 0) and one child of the walk (child 1).
struct LoadedPart {
    HandBuiltStructure structure;
    osg::NodePtr node = makeNode("part");
    osg::NodePtr geometry = makeNode("geometry");
    osg::NodePtr walkChild = makeNode("walk child");

    // The state is set straight on the entry, without a load, so a test can start from any state.
    // Faults are cleared last, so that those found later come from the calls under test and not
    // from this setup.
    explicit LoadedPart(EntryLoadState state) {
        addChild(node, geometry);
        addChild(node, walkChild);
        structure.addEntry(HandBuiltStructure::noParent, node);
        structure.entry(0).setLoadState(state);
        osg::clearEditFaults();
    }
};

}  // namespace

// In the GeometryLoaded state the switch acts on child 0, the loaded geometry. The entry's own
// node and the child from the walk stay active, so parts further down the structure remain
// visible.
TEST(Activation, LoadedGeometrySwitchesItsFirstChildOnly) {
    LoadedPart part(GeometryLoaded);
    part.structure.setActive(0, false);
    EXPECT_FALSE(part.structure.isActive(0));
    EXPECT_FALSE(part.geometry->getActive());
    EXPECT_TRUE(part.walkChild->getActive());
    EXPECT_TRUE(part.node->getActive());

    part.structure.setActive(0, true);
    EXPECT_TRUE(part.structure.isActive(0));
    EXPECT_TRUE(part.geometry->getActive());
    EXPECT_TRUE(osg::editFaults().empty());
    // Depth 0 means each edit that was begun on the geometry was also ended.
    EXPECT_EQ(part.geometry->getEditDepth(), 0);
}

// In the seven other states child 0 is not known to be loaded geometry, so setActive records the
// flag and leaves the node as it was.
TEST(Activation, OtherStatesOnlyChangeTheFlag) {
    for (EntryLoadState state : {NotLoaded, LoadRequested, Loaded, UnloadRequested, GeometryNotLoaded,
                                 GeometryLoadRequested, GeometryUnloadRequested}) {
        SCOPED_TRACE(loadStateName(state));
        LoadedPart part(state);
        part.structure.setActive(0, false);
        EXPECT_FALSE(part.structure.isActive(0));
        EXPECT_TRUE(part.geometry->getActive());
    }
}

// Entry 0 has no node and entry 1 has a node without children. Both claim loaded geometry, so
// setActive must check for the node and for child 0 before switching anything; the flag changes
// all the same.
TEST(Activation, LoadedEntryWithoutNodeOrChildrenIsLeftAlone) {
    HandBuiltStructure structure;
    structure.addEntry(HandBuiltStructure::noParent);
    structure.addEntry(0, makeNode("empty"));
    structure.entry(0).setLoadState(GeometryLoaded);
    structure.entry(1).setLoadState(GeometryLoaded);
    structure.setActive(0, false);
    structure.setActive(1, false);
    EXPECT_FALSE(structure.isActive(0));
    EXPECT_FALSE(structure.isActive(1));
}

// The end of a load sets the entry active and unmarked, and in the GeometryLoaded state it also
// switches child 0 back on, so that flag and scene agree again.
TEST(Activation, FinishLoadShowsSwitchedOffGeometryAgain) {
    LoadedPart part(GeometryLoaded);
    part.structure.setActive(0, false);
    part.structure.setMarked(0, true);
    part.structure.entry(0).finishLoad();
    EXPECT_TRUE(part.structure.isActive(0));
    EXPECT_FALSE(part.structure.isMarked(0));
    EXPECT_TRUE(part.geometry->getActive());
    EXPECT_TRUE(osg::editFaults().empty());
}

TEST(Activation, FinishLoadInOtherStatesOnlySetsTheFlags) {
    LoadedPart part(GeometryNotLoaded);
    // The geometry is switched off by hand, since setActive would not touch it in this state. It
    // must still be off after finishLoad, which shows that only the flags were set.
    osg::beginEditCP(part.geometry);
    part.geometry->setActive(false);
    osg::endEditCP(part.geometry);
    part.structure.setActive(0, false);
    part.structure.setMarked(0, true);
    part.structure.entry(0).finishLoad();
    EXPECT_TRUE(part.structure.isActive(0));
    EXPECT_FALSE(part.structure.isMarked(0));
    EXPECT_FALSE(part.geometry->getActive());
}

TEST(Activation, SwitchedOffBeforeLoadingIsActiveAfterIt) {
    HandBuiltStructure structure;
    osg::NodePtr node = makeNode("bolt-geom");
    structure.addEntry(HandBuiltStructure::noParent, makeNode("car.plmxml"));
    structure.addEntry(0, node);
    structure.entry(1).setLoadState(GeometryNotLoaded);
    osg::clearEditFaults();

    structure.setActive(1, false);
    structure.setMarked(1, true);
    // Nothing is loaded yet, so there is no child to switch and the choice lives in the flag
    // alone.
    EXPECT_EQ(node->getNChildren(), 0u);

    // Ascending ids, as an import loads them. Entry 0 keeps its initial state and ends as Loaded;
    // entry 1 was set to GeometryNotLoaded and ends as GeometryLoaded, with one child added to its
    // node.
    for (unsigned int id = 0; id < structure.getEntryCount(); ++id) structure.loadEntry(id);
    ASSERT_EQ(structure.loaded.size(), 2u);
    EXPECT_EQ(structure.loaded[0], &structure.entry(0));
    EXPECT_EQ(structure.loaded[1], &structure.entry(1));
    EXPECT_EQ(structure.entry(0).getLoadState(), Loaded);
    EXPECT_EQ(structure.entry(1).getLoadState(), GeometryLoaded);
    // Loading ends by resetting the flags, so the earlier switch-off and mark are both lost and
    // the new geometry shows.
    EXPECT_TRUE(structure.isActive(1));
    EXPECT_FALSE(structure.isMarked(1));
    ASSERT_EQ(node->getNChildren(), 1u);
    EXPECT_TRUE(node->getChild(0)->getActive());
    EXPECT_TRUE(osg::editFaults().empty());
}

namespace {

/// A core that reports its destruction, so a test can see when the last reference to it goes.
class WatchedCore : public osg::NodeCore {
public:
    // Keeps a reference to the caller's flag and writes to it on destruction, so the flag must
    // outlive the core.
    explicit WatchedCore(bool& gone) : gone(gone) {}
    ~WatchedCore() override { gone = true; }

private:
    bool& gone;
};

}  // namespace

TEST(Lifecycle, DestructionReleasesCachedNodesAndKeepsTheScene) {
    // Both flags are declared before the nodes: locals go in reverse order, so the wheel's core,
    // destroyed at the end of the test, still finds its flag.
    bool cachedOnlyGone = false;
    bool sceneGone = false;
    osg::NodePtr root = makeNode("car.plmxml");
    osg::NodePtr inScene = makeNode("wheel", osg::NodeCorePtr(new WatchedCore(sceneGone)));
    addChild(root, inScene);
    int sceneReferences = 0;
    {
        HandBuiltStructure structure;
        structure.addEntry(HandBuiltStructure::noParent, root);
        structure.addEntry(0, inScene);
        structure.cacheGeometry("/cad/wheel.jt", inScene);
        // Nothing but the cache keeps this node once the call returns, whereas the wheel is also
        // held by its entry, its parent and the local pointer.
        structure.cacheGeometry("/cad/bolt.jt", makeNode("bolt", osg::NodeCorePtr(new WatchedCore(cachedOnlyGone))));
        // Taken while the structure is alive, so the count includes its references, and the
        // difference after the block is what the destructor gave back.
        sceneReferences = inScene->getRefCount();
        EXPECT_FALSE(cachedOnlyGone);
    }
    EXPECT_TRUE(cachedOnlyGone);
    EXPECT_FALSE(sceneGone);
    // The cache and the entry held the two references that went.
    EXPECT_EQ(inScene->getRefCount(), sceneReferences - 2);
    EXPECT_EQ(root->getChild(0), inScene);
}

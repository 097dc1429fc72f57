/*
 * Tests the scene graph's nodes and the objects around them: names and attachments, child order,
 * the list of nodes that carry a core, lifetime by reference count, edit brackets, the material
 * pool and the file handler's options. Parents hold their children by counted reference, while the
 * way back from child to parent or from core to node does not keep anything alive, so many tests
 * drop a handle and then look at what remains. Two of them use very large graphs to guard the cost
 * and the stack depth of releasing nodes.
 */
#include "platform/osg/Geometry.h"
#include "platform/osg/MaterialGroup.h"
#include "platform/osg/MaterialPool.h"
#include "platform/osg/SceneFileHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// The new children are held by the parent alone, so they go with it unless the caller takes
// handles to them first.
osg::NodePtr withChildren(int count) {
    osg::NodePtr parent = osg::Node::create();
    osg::beginEditCP(parent);
    for (int i = 0; i < count; ++i) parent->addChild(osg::Node::create());
    osg::endEditCP(parent);
    return parent;
}

TEST(Node, NameIsNullUntilSetAndEmptyWhenSetEmpty) {
    osg::NodePtr node = osg::Node::create();
    EXPECT_EQ(osg::getName(node), nullptr);
    // A null node is allowed here and answers like one without a name.
    EXPECT_EQ(osg::getName(osg::NodePtr()), nullptr);
    osg::setName(node, "");
    ASSERT_NE(osg::getName(node), nullptr);
    EXPECT_STREQ(osg::getName(node), "");
    osg::setName(node, "Bolt");
    EXPECT_STREQ(osg::getName(node), "Bolt");

    // The name is the attachment called "name" too, whichever way it was set.
    ASSERT_NE(node->findAttachment("name"), nullptr);
    EXPECT_EQ(*node->findAttachment("name"), "Bolt");
    node->setAttachment("name", "Nut");
    EXPECT_STREQ(osg::getName(node), "Nut");
    node->setAttachment("fileInfo", "/data/nut.wrl");
    EXPECT_STREQ(osg::getName(node), "Nut");
    EXPECT_EQ(*node->findAttachment("fileInfo"), "/data/nut.wrl");
}

TEST(Node, NodesShareANameObjectAndRenamingOneLeavesTheOthers) {
    const osg::NamePtr bolt = osg::Name::create("Bolt");
    osg::NodePtr a = osg::Node::create(), b = osg::Node::create();
    osg::setName(a, bolt);
    osg::setName(b, bolt);
    // Both sides are char pointers, so this compares addresses: equal text in two places would not
    // pass.
    EXPECT_EQ(osg::getName(a), osg::getName(b));  // one text for both
    // One reference each from bolt, a and b.
    EXPECT_EQ(bolt->getRefCount(), 3);

    osg::NodePtr copy = osg::deepCloneTree(a);
    EXPECT_EQ(copy->getNameObject(), bolt);
    osg::setName(b, "Nut");
    EXPECT_STREQ(osg::getName(a), "Bolt");
    EXPECT_STREQ(osg::getName(b), "Nut");
    EXPECT_STREQ(osg::getName(copy), "Bolt");
    // Renaming b already gave up its reference, so once a and the copy are gone the local handle
    // is the last one.
    a = copy = osg::NodePtr();
    EXPECT_EQ(bolt->getRefCount(), 1);
}

TEST(Node, ChildrenKeepOrderAndMoveBetweenParents) {
    osg::NodePtr a = withChildren(2), b = withChildren(0);
    osg::NodePtr first = a->getChild(0), second = a->getChild(1);
    osg::NodePtr front = osg::Node::create();
    osg::beginEditCP(a);
    a->insertChild(0, front);
    osg::endEditCP(a);
    EXPECT_EQ(a->getChild(0), front);
    EXPECT_EQ(a->getChild(1), first);
    // After the insertion the children are 0 to 2; an index past the end answers null.
    EXPECT_FALSE(a->getChild(3));

    osg::beginEditCP(b);
    // Adding a child that has a parent moves it. The old parent's list closes up, so second goes
    // from index 2 to 1.
    b->addChild(first);  // taken from a
    osg::endEditCP(b);
    EXPECT_EQ(a->getNChildren(), 2u);
    EXPECT_EQ(a->getChild(1), second);
    EXPECT_EQ(first->getParent(), b);
}

TEST(Node, ManyChildrenAndSharedCoresKeepTheirOrder) {
    osg::NodePtr parent = withChildren(5);
    std::vector<osg::NodePtr> kids;
    for (osg::UInt32 i = 0; i < 5; ++i) kids.push_back(parent->getChild(i));
    osg::NodePtr middle = osg::Node::create();
    osg::beginEditCP(parent);
    // Step by step, with k for kids and m for middle: k0 k1 m k2 k3 k4 after the insertion, k1 m
    // k2 k3 after the two removals, and m k2 k3 k1 once k1 has moved to the end.
    parent->insertChild(2, middle);
    parent->subChild(kids[0]);
    parent->subChild(kids[4]);
    parent->addChild(kids[1]);  // already a child: moves to the end
    osg::endEditCP(parent);
    const osg::NodePtr expected[] = {middle, kids[2], kids[3], kids[1]};
    ASSERT_EQ(parent->getNChildren(), 4u);
    for (osg::UInt32 i = 0; i < 4; ++i) EXPECT_EQ(parent->getChild(i), expected[i]) << "child " << i;
    EXPECT_FALSE(kids[0]->getParent());
    EXPECT_EQ(kids[1]->getParent(), parent);

    osg::GeometryPtr core = osg::Geometry::create();
    // The nodes take the core in child order, so its list starts as middle, kids 2, 3 and 1.
    // Middle then lets go from the front and the others must keep their order.
    for (const osg::NodePtr& kid : expected) {
        osg::beginEditCP(kid);
        kid->setCore(core);
        osg::endEditCP(kid);
    }
    osg::beginEditCP(middle);
    middle->setCore(osg::NodeCorePtr());
    osg::endEditCP(middle);
    ASSERT_EQ(core->getParents().size(), 3u);
    EXPECT_EQ(std::vector<osg::Node*>(core->getParents().begin(), core->getParents().end()),
              (std::vector<osg::Node*>{kids[2].get(), kids[3].get(), kids[1].get()}));
}

TEST(Node, CoreListsItsNodesInOrderWhateverOrderTheyLetGo) {
    // Each case: the nodes (of six) that let go of the core, in that order, then two that take it.
    const std::vector<std::vector<int>> cases = {
        {0, 1, 2}, {0, 1, 2, 3, 4, 5}, {5, 4}, {0, 5, 1, 3}, {2, 0, 1}, {3}, {0, 1, 2, 3, 4},
    };
    for (const auto& leaving : cases) {
        osg::GeometryPtr core = osg::Geometry::create();
        std::vector<osg::NodePtr> nodes;
        const auto take = [](const osg::NodePtr& node, const osg::NodeCorePtr& what) {
            osg::beginEditCP(node);
            node->setCore(what);
            osg::endEditCP(node);
        };
        // Six nodes carry the core from the start; the last two stay free to join after the others
        // have left.
        for (int i = 0; i < 8; ++i) nodes.push_back(osg::Node::create());
        for (int i = 0; i < 6; ++i) take(nodes[i], core);
        std::vector<osg::Node*> expected;
        for (int i = 0; i < 6; ++i)
            if (std::find(leaving.begin(), leaving.end(), i) == leaving.end()) expected.push_back(nodes[i].get());
        // For {2, 0, 1} the list must then read 3, 4, 5, and 3, 4, 5, 6, 7 after the two have
        // joined. Where all six leave, it has to start anew with node 6 at the front.
        for (int i : leaving) take(nodes[i], osg::NodeCorePtr());
        ASSERT_EQ(std::vector<osg::Node*>(core->getParents().begin(), core->getParents().end()), expected);
        take(nodes[6], core);
        take(nodes[7], core);
        expected.push_back(nodes[6].get());
        expected.push_back(nodes[7].get());
        EXPECT_EQ(std::vector<osg::Node*>(core->getParents().begin(), core->getParents().end()), expected);
        EXPECT_EQ(core->getParents().front(), expected.front());
        EXPECT_EQ(core->getParents().back(), nodes[7].get());
    }
}

TEST(Node, NodesLeaveAWidelySharedCoreInAnyOrderAtConstantCost) {
    // A core that 600,000 nodes carry, left in an order that no end of the list serves: every
    // second node from the front, then the rest from the middle outwards. A release that searched
    // and shifted the list would take most of a minute here; the suite's timeout stops it.
    constexpr int count = 600000;
    osg::GeometryPtr core = osg::Geometry::create();
    std::vector<osg::NodePtr> nodes(count);
    for (osg::NodePtr& node : nodes) {
        node = osg::Node::create();
        osg::beginEditCP(node);
        node->setCore(core);
        osg::endEditCP(node);
    }
    // Dropping the last handle destroys the node, which takes it off the core's list. The odd ones
    // go, so 300,000 remain.
    for (int i = 1; i < count; i += 2) nodes[i] = osg::NodePtr();
    ASSERT_EQ(core->getParents().size(), std::size_t(count / 2));
    std::size_t position = 0;
    // The survivors are the even nodes in their old order, so entry k of the list is nodes[2k].
    for (osg::Node* node : core->getParents()) ASSERT_EQ(node, nodes[2 * position++].get());

    // Step 0 releases nodes 300,000 and 299,998, step 2 releases 300,002 and 299,996, and the last
    // step, 299,998, releases 599,998 and 0. Both indices stay even, so each survivor is released
    // once.
    for (int step = 0; step < count / 2; step += 2) {
        nodes[count / 2 + step] = osg::NodePtr();
        nodes[count / 2 - 2 - step] = osg::NodePtr();
    }
    EXPECT_TRUE(core->getParents().empty());
    EXPECT_EQ(core->getParents().begin(), core->getParents().end());
}

TEST(Node, ReleasingADeepChainFromTheTopDoesNotOverflowTheStack) {
    osg::NodePtr top = osg::Node::create();
    osg::NodePtr kept;  // held elsewhere: outlives the chain, without its parent
    {
        // The scope ends bottom's hold on the last node, which leaves top as the outside handle to
        // the chain, apart from kept.
        osg::NodePtr bottom = top;
        for (int level = 0; level < 500000; ++level) {
            osg::NodePtr next = osg::Node::create();
            osg::beginEditCP(bottom);
            bottom->addChild(next);
            osg::endEditCP(bottom);
            // Level 0 makes the node just below top, so this one is 1,001 steps down and has
            // 498,999 nodes below it.
            if (level == 1000) kept = next;
            bottom = next;
        }
    }
    // Frees the chain down to kept. Destroying each child from within its parent's destructor
    // would nest one call per level.
    top = osg::NodePtr();
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->getParent());
    EXPECT_EQ(kept->getNChildren(), 1u);
    // The chain has given its reference back and the test's handle is left. When that goes at the
    // end of the test, the long remainder is released in the same way.
    EXPECT_EQ(kept->getRefCount(), 1);
}

TEST(Node, SubtreeHandedOutOutlivesItsBuilder) {
    osg::NodePtr child;
    osg::GeometryPtr core = osg::Geometry::create();
    {
        osg::NodePtr builder = withChildren(1);
        child = builder->getChild(0);
        osg::beginEditCP(child);
        child->setCore(core);
        osg::endEditCP(child);
        EXPECT_EQ(child->getParent(), builder);
    }
    // The builder is gone, so the child's link to it must have been cleared; a link left behind
    // would point to freed memory.
    EXPECT_FALSE(child->getParent());
    EXPECT_EQ(core->getParents().size(), 1u);
    child = osg::NodePtr();
    EXPECT_TRUE(core->getParents().empty());  // the core forgets a node that is gone

    osg::RefPtr<osg::NodePtr> kept(osg::Node::create());
    // The temporary handle from create ended with its statement, so the one reference left is that
    // of the RefPtr.
    EXPECT_EQ(kept.get()->getRefCount(), 1);
}

TEST(Node, EditBracketMisuseIsReported) {
#ifndef PLMXML_EDIT_CHECKS
    // The skip returns from the test, since the counts below depend on faults being recorded.
    GTEST_SKIP() << "edit checks are off in this build";
#endif
    osg::clearEditFaults();
    osg::NodePtr node = osg::Node::create();
    // Three kinds of misuse, each adding one fault: a change without an open bracket, an end
    // without a begin, and a node destroyed while its bracket is open.
    node->setActive(false);
    EXPECT_EQ(osg::editFaults().size(), 1u);
    osg::endEditCP(node);
    EXPECT_EQ(osg::editFaults().size(), 2u);
    osg::beginEditCP(node);
    node = osg::NodePtr();  // destroyed inside its bracket
    EXPECT_EQ(osg::editFaults().size(), 3u);
    // Leaves no deliberate faults in the shared list for later tests.
    osg::clearEditFaults();
}

TEST(Node, MaterialPoolHoldsEachMaterialOnce) {
    osg::SimpleMaterialPtr red = osg::SimpleMaterial::create();
    EXPECT_EQ(red->getDiffuse(), osg::Color3f(0, 0, 0));
    EXPECT_FLOAT_EQ(red->getShininess(), 1.f);
    EXPECT_FLOAT_EQ(red->getTransparency(), 0.f);
    // A fresh material has no name at all, which is different from an empty one.
    EXPECT_EQ(red->getName(), nullptr);

    // Puts the red material in the tree twice, once in a group and once in a geometry, so that a
    // single walk already meets it more than once.
    osg::NodePtr tree = withChildren(2);
    osg::MaterialGroupPtr group = osg::MaterialGroup::create();
    osg::GeometryPtr geometry = osg::Geometry::create();
    osg::beginEditCP(group);
    group->setMaterial(red);
    osg::endEditCP(group);
    osg::beginEditCP(geometry);
    geometry->setMaterial(red);
    osg::endEditCP(geometry);
    osg::beginEditCP(tree->getChild(0));
    tree->getChild(0)->setCore(group);
    osg::endEditCP(tree->getChild(0));
    osg::beginEditCP(tree->getChild(1));
    tree->getChild(1)->setCore(geometry);
    osg::endEditCP(tree->getChild(1));

    osg::MaterialPoolPtr pool = osg::MaterialPool::create();
    osg::beginEditCP(pool);
    // Adding a node collects the materials found in its subtree. Two walks meet red four times and
    // the pool must still hold one entry.
    pool->add(tree);
    pool->add(tree);
    osg::endEditCP(pool);
    ASSERT_EQ(pool->getMaterials().size(), 1u);
    EXPECT_EQ(pool->getMaterials()[0], red);

    // Met again after another one, a material is still held once.
    osg::SimpleMaterialPtr blue = osg::SimpleMaterial::create();
    osg::beginEditCP(pool);
    // Red keeps index 0 from before and blue takes index 1. Blue's second call comes after red, so
    // comparing with the latest addition alone would not be enough.
    pool->add(blue);
    pool->add(red);
    pool->add(blue);
    osg::endEditCP(pool);
    ASSERT_EQ(pool->getMaterials().size(), 2u);
    EXPECT_EQ(pool->getMaterials()[1], blue);
}

TEST(Node, SceneFileHandlerKeepsOneOptionTextPerSuffix) {
    // The handler is one object for the whole process, so the options set here remain after the
    // test, and the first check needs a suffix that nothing else sets.
    osg::SceneFileHandler& handler = osg::SceneFileHandler::the();
    EXPECT_EQ(handler.getOptions("never-set"), nullptr);
    handler.setOptions("mb", "importunits=Inch,foo=1");
    EXPECT_STREQ(osg::SceneFileHandler::the().getOptions("mb"), "importunits=Inch,foo=1");
    // An empty text replaces the old one and is still an answer, unlike the null for a suffix that
    // was never set.
    handler.setOptions("mb", "");
    EXPECT_STREQ(handler.getOptions("mb"), "");
}

}  // namespace

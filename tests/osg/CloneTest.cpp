/*
 * Builds small scene trees, clones them and checks which objects the copy shares with the original
 * and which it gets anew. osg::deepCloneTree takes a share list of type names: objects of a listed
 * type are shared, the rest is copied, and an object used several times is copied once. Most
 * checks compare handles, so they test identity and not equal content. The tests then change one
 * side and look at the other. Changes to nodes and cores stand between beginEditCP and endEditCP,
 * because a change outside such a bracket can be recorded as an edit fault in a list that outlasts
 * a single test.
 */
#include "platform/osg/Geometry.h"
#include "platform/osg/MaterialGroup.h"
#include "platform/osg/Transform.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

/// top (transform, named, inactive) -> holder (material group: red) -> two leaves that share one
/// geometry core (material red).
struct Tree {
    osg::NodePtr top, holder, left, right;
    // Handles to the original cores and material are kept so that a test can tell a shared object
    // from a copied one by comparing handles.
    osg::TransformPtr placement;
    osg::MaterialGroupPtr group;
    osg::GeometryPtr geometry;
    osg::SimpleMaterialPtr red;

    Tree() {
        red = osg::SimpleMaterial::create();
        osg::beginEditCP(red);
        red->setDiffuse(osg::Color3f(1, 0, 0));
        osg::endEditCP(red);
        placement = osg::Transform::create();
        group = osg::MaterialGroup::create();
        geometry = osg::Geometry::create();
        osg::beginEditCP(group);
        group->setMaterial(red);
        osg::endEditCP(group);
        osg::beginEditCP(geometry);
        geometry->setPositions({osg::Pnt3f(0, 0, 0), osg::Pnt3f(1, 0, 0), osg::Pnt3f(0, 1, 0)});
        geometry->setIndices({0, 1, 2});
        // The same material hangs on the group and on the geometry, which lets a test check that a
        // clone makes one copy for both uses.
        geometry->setMaterial(red);
        osg::endEditCP(geometry);
        top = node(placement);
        holder = node(group);
        left = node(geometry);
        right = node(geometry);
        add(top, holder);
        add(holder, left);
        add(holder, right);
        osg::setName(top, "top");
        osg::beginEditCP(top);
        top->setActive(false);
        osg::endEditCP(top);
    }
    // Accepts a null core as well, which gives a plain grouping node.
    static osg::NodePtr node(const osg::NodeCorePtr& core) {
        osg::NodePtr n = osg::Node::create();
        osg::beginEditCP(n);
        n->setCore(core);
        osg::endEditCP(n);
        return n;
    }
    static void add(const osg::NodePtr& parent, const osg::NodePtr& child) {
        // Only the parent is put in an edit bracket, although the child's parent link changes too.
        osg::beginEditCP(parent);
        parent->addChild(child);
        osg::endEditCP(parent);
    }
};

TEST(Clone, MaterialShareListSharesMaterialsAndCopiesTheRest) {
    // Empties the list first, since the test ends by expecting no faults and an earlier test might
    // have left some.
    osg::clearEditFaults();
    Tree tree;
    osg::NodePtr copy = osg::deepCloneTree(tree.top, std::vector<std::string>{"Material"});
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, tree.top);
    EXPECT_NE(copy->getCore(), tree.placement);
    EXPECT_STREQ(osg::getName(copy), "top");
    EXPECT_FALSE(copy->getActive());
    // The clone is a detached tree; the caller has to add it to a scene.
    EXPECT_FALSE(copy->getParent());

    osg::NodePtr holder = copy->getChild(0);
    // The cast gives a null handle when the core is of another type, hence the assertion before it
    // is used.
    auto group = osg::MaterialGroupPtr::dcast(holder->getCore());
    ASSERT_TRUE(group);
    EXPECT_NE(group, tree.group);
    EXPECT_EQ(group->getMaterial(), tree.red);  // a SimpleMaterial is a Material: shared
    EXPECT_EQ(holder->getParent(), copy);

    // The geometry core shared by both leaves is copied once and stays shared in the copy.
    auto left = osg::GeometryPtr::dcast(holder->getChild(0)->getCore());
    auto right = osg::GeometryPtr::dcast(holder->getChild(1)->getCore());
    ASSERT_TRUE(left);
    EXPECT_NE(left, tree.geometry);
    EXPECT_EQ(left, right);
    // The two copied leaves are the parents of the copied core. The original core must still count
    // two as well: four would mean that the clone had attached its leaves to it.
    EXPECT_EQ(left->getParents().size(), 2u);
    EXPECT_EQ(left->getMaterial(), tree.red);
    EXPECT_EQ(left->getIndices(), tree.geometry->getIndices());
    EXPECT_EQ(tree.geometry->getParents().size(), 2u);  // the original is untouched

    // New arrays given to the copy leave the original's as they were, and the other way round.
    osg::beginEditCP(left);
    left->setIndices({2, 1, 0});
    left->setPositions({});
    osg::endEditCP(left);
    EXPECT_EQ(tree.geometry->getIndices(), (std::vector<osg::UInt32>{0, 1, 2}));
    EXPECT_EQ(tree.geometry->getPositions().size(), 3u);
    EXPECT_TRUE(left->getPositions().empty());
    osg::beginEditCP(tree.geometry);
    tree.geometry->setNormals({osg::Vec3f(0, 0, 1), osg::Vec3f(0, 0, 1), osg::Vec3f(0, 0, 1)});
    osg::endEditCP(tree.geometry);
    EXPECT_TRUE(left->getNormals().empty());
    // Triangles are counted from the indices, 3 / 3 = 1, even though the copy has no positions
    // left.
    EXPECT_EQ(left->getTriangleCount(), 1u);
    EXPECT_TRUE(osg::editFaults().empty());
}

TEST(Clone, ACopySharesLineSegmentsUntilEitherIsGivenNewOnes) {
    struct Case {
        const char* what;
        std::vector<osg::UInt32> triangles;
    };
    // The second case checks that line segments are handled apart from triangles when a geometry
    // has both.
    for (const Case& c : {Case{"lines alone", {}}, Case{"lines beside a triangle", {0, 1, 2}}}) {
        SCOPED_TRACE(c.what);
        osg::GeometryPtr original = osg::Geometry::create();
        osg::beginEditCP(original);
        original->setPositions({osg::Pnt3f(0, 0, 0), osg::Pnt3f(1, 0, 0), osg::Pnt3f(0, 1, 0)});
        original->setIndices(c.triangles);
        original->setLineIndices({0, 1, 1, 2, 2, 0});
        osg::endEditCP(original);
        // Two indices make one segment, so six give three lines; the triangle count is 0 for the
        // first case and 3 / 3 = 1 for the second.
        EXPECT_EQ(original->getLineCount(), 3u);
        EXPECT_EQ(original->getTriangleCount(), c.triangles.size() / 3);

        // Copies a single core without a tree around it, so the test supplies the context that
        // carries the share list.
        osg::CloneContext context(std::vector<std::string>{"Material"});
        auto copy = osg::GeometryPtr::dcast(original->deepCopy(context));
        ASSERT_TRUE(copy);
        // Compares addresses: after the copy both cores refer to the same arrays, not merely to
        // equal ones.
        EXPECT_EQ(&copy->getLineIndices(), &original->getLineIndices());
        EXPECT_EQ(&copy->getIndices(), &original->getIndices());
        EXPECT_EQ(&copy->getPositions(), &original->getPositions());

        osg::beginEditCP(copy);
        // Giving the copy new segments must detach only its own line array. {0, 2} is one segment,
        // while the original keeps its three.
        copy->setLineIndices({0, 2});
        osg::endEditCP(copy);
        EXPECT_EQ(copy->getLineCount(), 1u);
        EXPECT_EQ(original->getLineIndices(), (std::vector<osg::UInt32>{0, 1, 1, 2, 2, 0}));
        EXPECT_EQ(copy->getIndices(), c.triangles);  // the triangles stay as they were
    }
    // Line segments given outside an edit bracket are a fault like any other change.
    osg::clearEditFaults();
    osg::GeometryPtr unbracketed = osg::Geometry::create();
    unbracketed->setLineIndices({0, 1});
#ifdef PLMXML_EDIT_CHECKS
    // Checked only when the edit checks are compiled in; without them no fault need be recorded.
    EXPECT_EQ(osg::editFaults().size(), 1u);
#endif
    // Drops the fault provoked on purpose, so that it does not show up in a later test.
    osg::clearEditFaults();
}

TEST(Clone, EmptyShareListCopiesMaterialsToo) {
    Tree tree;
    // Runs the same checks on both forms of the share list, the text and the vector of names.
    for (osg::NodePtr copy :
         {osg::deepCloneTree(tree.top, ""), osg::deepCloneTree(tree.top, std::vector<std::string>{})}) {
        auto group = osg::MaterialGroupPtr::dcast(copy->getChild(0)->getCore());
        auto geometry = osg::GeometryPtr::dcast(copy->getChild(0)->getChild(0)->getCore());
        ASSERT_TRUE(group);
        ASSERT_TRUE(geometry);
        // getMaterial answers the base type, so the cast is needed to read the diffuse colour.
        auto material = osg::SimpleMaterialPtr::dcast(group->getMaterial());
        ASSERT_TRUE(material);
        EXPECT_NE(material, tree.red);
        EXPECT_EQ(material->getDiffuse(), osg::Color3f(1, 0, 0));
        EXPECT_EQ(geometry->getMaterial(), group->getMaterial());  // one copy per original
    }
    // A null node is accepted and gives a null clone.
    EXPECT_FALSE(osg::deepCloneTree(osg::NodePtr(), "Material"));
}

TEST(Clone, ManySharedCoresStaySharedInTheCopy) {
    // More shared cores than a clone keeps in its short list of copies.
    osg::NodePtr top = Tree::node(osg::NodeCorePtr());
    std::vector<osg::GeometryPtr> cores;
    for (int i = 0; i < 40; ++i) {
        // Core i goes under children 2i and 2i + 1, so 40 cores give 80 children in neighbouring
        // pairs.
        cores.push_back(osg::Geometry::create());
        Tree::add(top, Tree::node(cores.back()));
        Tree::add(top, Tree::node(cores.back()));
    }
    osg::NodePtr copy = osg::deepCloneTree(top, "");
    ASSERT_EQ(copy->getNChildren(), 80u);
    for (osg::UInt32 i = 0; i < 80; i += 2) {
        SCOPED_TRACE(i);
        EXPECT_EQ(copy->getChild(i)->getCore(), copy->getChild(i + 1)->getCore());
        // For i = 6 the pair is children 6 and 7, both made from cores[3]. Their copies must be
        // one object, must differ from cores[3], and must differ from child 5, which belongs to
        // cores[2].
        EXPECT_NE(copy->getChild(i)->getCore(), cores[i / 2]);
        if (i > 0) {
            EXPECT_NE(copy->getChild(i)->getCore(), copy->getChild(i - 1)->getCore());
        }
    }
}

TEST(Clone, CopiedAttachmentsChangeApart) {
    osg::NodePtr original = osg::Node::create();
    original->setAttachment("fileInfo", "/data/wheel.wrl");
    osg::NodePtr copy = osg::deepCloneTree(original, "");
    ASSERT_NE(copy->findAttachment("fileInfo"), nullptr);
    EXPECT_EQ(*copy->findAttachment("fileInfo"), "/data/wheel.wrl");
    // One side replaces a value and the other adds a new key; neither change may be visible across
    // the two nodes.
    copy->setAttachment("fileInfo", "/data/tyre.wrl");
    original->setAttachment("fileInfoExtra", "left");
    EXPECT_EQ(*original->findAttachment("fileInfo"), "/data/wheel.wrl");
    EXPECT_EQ(*copy->findAttachment("fileInfo"), "/data/tyre.wrl");
    EXPECT_EQ(copy->findAttachment("fileInfoExtra"), nullptr);
}

TEST(Clone, ShareListTextNamesSeveralTypes) {
    Tree tree;
    osg::NodePtr copy = osg::deepCloneTree(tree.top, "Transform,Material");
    EXPECT_EQ(copy->getCore(), tree.placement);
    EXPECT_EQ(osg::MaterialGroupPtr::dcast(copy->getChild(0)->getCore())->getMaterial(), tree.red);
    // "Material" stands for the type and those derived from it, not for a prefix: MaterialGroup
    // begins with the same letters and is copied all the same.
    EXPECT_NE(copy->getChild(0)->getCore(), tree.group);
}

}  // namespace

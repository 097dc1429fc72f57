/*
 * Tests the node helpers on small scene graphs built in memory: turning plain transform cores into
 * Transform3D, attaching file info and names, swapping materials for UberMaterial, and deep
 * cloning. Small builders create the nodes, cores and matrices, and each test then checks the
 * result through the graph itself. Two properties matter throughout: cores and materials used in
 * several places must stay shared after a conversion, and each change to a scene object belongs
 * between beginEditCP and endEditCP, which the fixture verifies after every test.
 */
#include "platform/host/ExtReference.h"
#include "platform/host/Transform3D.h"
#include "platform/host/UberMaterial.h"
#include "platform/host/znFileIO.h"
#include "platform/host/znNodeUtils.h"
#include "platform/osg/Geometry.h"
#include "platform/osg/MaterialGroup.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Wraps a core in a new node. The core may be null, which the "no core" case relies on.
osg::NodePtr nodeWith(const osg::NodeCorePtr& core) {
    osg::NodePtr node = osg::Node::create();
    osg::beginEditCP(node);
    node->setCore(core);
    osg::endEditCP(node);
    return node;
}

osg::TransformPtr transformOf(const osg::Matrix& matrix) {
    osg::TransformPtr core = osg::Transform::create();
    osg::beginEditCP(core);
    core->setMatrix(matrix);
    osg::endEditCP(core);
    return core;
}

// Fills the matrix in storage order, column by column, so a translation sits in values 12 to 14.
// Pass at most 16 values, since nothing stops the index from running past the end; values left out
// keep what the default constructor set.
osg::Matrix matrixOf(std::initializer_list<float> columns) {
    osg::Matrix m;
    int i = 0;
    for (float value : columns) m.getValues()[i++] = value;
    return m;
}

// Clears the recorded edit faults before each test and fails the test if any were added. The first
// fault is read only when the check fails, so front() is never called on an empty list.
class NodeUtils : public ::testing::Test {
protected:
    void SetUp() override { osg::clearEditFaults(); }
    void TearDown() override { EXPECT_TRUE(osg::editFaults().empty()) << osg::editFaults().front(); }
};

TEST_F(NodeUtils, ConversionReproducesAffineMatrices) {
    const float c = std::cos(0.7f), s = std::sin(0.7f);
    struct Case {
        const char* what;
        osg::Matrix matrix;
    };
    osg::Matrix skewed;  // a scale along axes that are turned against the rotation
    // The quaternions hold half angles: sin(0.3) and cos(0.3) make a turn of 0.6 radians about z,
    // and the 0.4 pair orients the scale axes by 0.8 radians about x.
    skewed.setTransform(osg::Vec3f(1, 2, 3), osg::Quaternion(0, 0, std::sin(0.3f), std::cos(0.3f)),
                        osg::Vec3f(2, 0.5f, 3), osg::Quaternion(std::sin(0.4f), 0, 0, std::cos(0.4f)));
    // Each matrix stresses another part of the split into translation, rotation and scale. The
    // mirror has a negative determinant, which no rotation can produce, so the scale must carry
    // the sign. The shear adds 0.5 y to x, which needs scale axes that are turned away from the
    // coordinate axes.
    const Case cases[] = {
        {"identity", osg::Matrix()},
        {"translation", matrixOf({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1000, -250, 3.5f, 1})},
        {"rotation about z", matrixOf({c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
        {"uneven scale", matrixOf({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0.25f, 0, 5, 6, 7, 1})},
        {"mirror", matrixOf({-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
        {"shear", matrixOf({1, 0, 0, 0, 0.5f, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
        {"scale orientation", skewed},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        osg::NodePtr node = nodeWith(transformOf(k.matrix));
        // The node itself is kept and returned; only its core is exchanged, so pointers to the
        // node stay valid.
        EXPECT_EQ(znNodeUtils::convertTransformToTransform3D(node), node);
        auto converted = osg::Transform3DPtr::dcast(node->getCore());
        ASSERT_TRUE(converted);
        EXPECT_TRUE(converted->getType().isDerivedFrom(osg::ComponentTransform::getClassType()));
        // Compared with a tolerance because the matrix is rebuilt from its parts. Neighbouring
        // floats near 1000 lie about 0.00006 apart, so 1e-4 leaves the large translation little
        // more than one step.
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(converted->getMatrix().getValues()[i], k.matrix.getValues()[i], 1e-4f) << "value " << i;
    }
}

TEST_F(NodeUtils, ConversionLeavesOtherCoresAlone) {
    struct Case {
        const char* what;
        osg::NodeCorePtr core;
    };
    // The first two are plain transforms that cannot be converted. The projective one has 0.5 in
    // value 3, so w would depend on x, and the singular one has a zero y column and therefore no
    // inverse. The others do not hold a plain Transform core at all.
    const Case cases[] = {
        {"projective", transformOf(matrixOf({1, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}))},
        {"singular", transformOf(matrixOf({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}))},
        {"component transform", osg::ComponentTransform::create()},
        {"already converted", osg::Transform3D::create()},
        {"material group", osg::MaterialGroup::create()},
        {"no core", osg::NodeCorePtr()},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        osg::NodePtr node = nodeWith(k.core);
        // The child shows that a skipped conversion leaves the node's children in place as well as
        // its core.
        osg::NodePtr child = osg::Node::create();
        osg::beginEditCP(node);
        node->addChild(child);
        osg::endEditCP(node);
        EXPECT_EQ(znNodeUtils::convertTransformToTransform3D(node), node);
        EXPECT_EQ(node->getCore(), k.core);
        EXPECT_EQ(node->getChild(0), child);
    }
    // A null node is accepted and comes back as null.
    EXPECT_FALSE(znNodeUtils::convertTransformToTransform3D(osg::NodePtr()));
}

TEST_F(NodeUtils, ConversionKeepsSharedCoresShared) {
    osg::TransformPtr shared = transformOf(matrixOf({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1}));
    // Node c is never passed to the conversion, yet must receive the new core: converting a has to
    // reach all parents of the shared core, or the three nodes would drift apart.
    osg::NodePtr a = nodeWith(shared), b = nodeWith(shared), c = nodeWith(shared);
    znNodeUtils::convertTransformToTransform3D(a);
    znNodeUtils::convertTransformToTransform3D(b);  // already given the new core through a
    ASSERT_TRUE(osg::Transform3DPtr::dcast(a->getCore()));
    EXPECT_EQ(a->getCore(), b->getCore());
    EXPECT_EQ(a->getCore(), c->getCore());
    EXPECT_EQ(a->getCore()->getParents().size(), 3u);
    // The old core must have no parents left; one still listed here would be a node that was
    // missed.
    EXPECT_TRUE(shared->getParents().empty());
}

TEST_F(NodeUtils, NamesAndFileInfo) {
    osg::NodePtr node = osg::Node::create();
    EXPECT_EQ(znNodeUtils::getFileInfo(node), nullptr);
    znNodeUtils::setFileInfo(node, "/data/car.plmxml", nullptr);
    ASSERT_NE(znNodeUtils::getFileInfo(node), nullptr);
    // Dereferenced to compare the text, since the getter returns a pointer that is null until file
    // info has been set.
    EXPECT_EQ(*znNodeUtils::getFileInfo(node), "/data/car.plmxml");
    znNodeUtils::setName(node, "", false);
    ASSERT_NE(osg::getName(node), nullptr);
    EXPECT_STREQ(osg::getName(node), "");
}

TEST_F(NodeUtils, UberConversionCarriesValuesAndKeepsSharing) {
    osg::SimpleMaterialPtr red = osg::SimpleMaterial::create();
    osg::beginEditCP(red);
    red->setDiffuse(osg::Color3f(1, 0, 0));
    red->setShininess(20.f);
    red->setTransparency(0.25f);
    osg::endEditCP(red);
    red->setName("red");

    osg::MaterialGroupPtr group = osg::MaterialGroup::create();
    osg::GeometryPtr geometry = osg::Geometry::create();
    osg::beginEditCP(group);
    // The same material is used by a group and by the geometry below it, so the conversion meets
    // it twice in one walk.
    group->setMaterial(red);
    osg::endEditCP(group);
    osg::beginEditCP(geometry);
    geometry->setMaterial(red);
    osg::endEditCP(geometry);
    osg::NodePtr top = nodeWith(group);
    osg::NodePtr leaf = nodeWith(geometry);
    osg::beginEditCP(top);
    top->addChild(leaf);
    osg::endEditCP(top);

    znFileIO::convertToUberMaterials(top);
    auto uber = osg::UberMaterialPtr::dcast(group->getMaterial());
    ASSERT_TRUE(uber);
    // Both users must get one and the same new material; converting at each use would leave two
    // separate copies.
    EXPECT_EQ(geometry->getMaterial(), group->getMaterial());
    EXPECT_STREQ(uber->getType().getCName(), "UberMaterial");
    // Deriving from SimpleMaterial lets code that only knows the simple type go on reading the
    // colour, shininess and transparency.
    EXPECT_TRUE(uber->getType().isDerivedFrom(osg::SimpleMaterial::getClassType()));
    EXPECT_EQ(uber->getDiffuse(), osg::Color3f(1, 0, 0));
    EXPECT_FLOAT_EQ(uber->getShininess(), 20.f);
    EXPECT_FLOAT_EQ(uber->getTransparency(), 0.25f);
    ASSERT_NE(uber->getName(), nullptr);
    EXPECT_EQ(*uber->getName(), "red");

    znFileIO::convertToUberMaterials(top);  // converted ones stay as they are
    EXPECT_EQ(group->getMaterial(), uber);
}

TEST_F(NodeUtils, HostCoresHaveTheirTypesAndSurviveCloning) {
    osg::ExtReferencePtr reference = osg::ExtReferenceBase::create();
    osg::beginEditCP(reference);
    reference->setFilePath("/data/wheel.jt");
    osg::endEditCP(reference);
    osg::Transform3DPtr placement = osg::Transform3D::create();
    osg::beginEditCP(placement);
    placement->setTranslation(osg::Vec3f(1, 2, 3));
    osg::endEditCP(placement);
    osg::NodePtr top = nodeWith(placement);
    osg::NodePtr file = nodeWith(reference);
    osg::beginEditCP(top);
    top->addChild(file);
    osg::endEditCP(top);

    EXPECT_STREQ(reference->getType().getCName(), "ExtReference");
    EXPECT_STREQ(placement->getType().getCName(), "Transform3D");
    EXPECT_TRUE(placement->getType().isDerivedFrom(osg::Transform::getClassType()));

    // The clone must create the derived host types again, not their bases, which is why the copied
    // cores are cast to Transform3D and ExtReference below.
    osg::NodePtr copy = osg::deepCloneTree(top, "");
    auto placementCopy = osg::Transform3DPtr::dcast(copy->getCore());
    ASSERT_TRUE(placementCopy);
    EXPECT_NE(placementCopy, placement);
    EXPECT_EQ(placementCopy->getTranslation(), osg::Vec3f(1, 2, 3));
    // The matrix is checked besides the translation, so that the copy's components and its
    // resulting matrix agree.
    EXPECT_EQ(placementCopy->getMatrix(), placement->getMatrix());
    auto referenceCopy = osg::ExtReferencePtr::dcast(copy->getChild(0)->getCore());
    ASSERT_TRUE(referenceCopy);
    EXPECT_NE(referenceCopy, reference);
    EXPECT_EQ(referenceCopy->getFilePath(), "/data/wheel.jt");

    osg::SimpleMaterialPtr plain = osg::SimpleMaterial::create();
    auto uber = osg::UberMaterial::createFrom(*plain);
    osg::MaterialGroupPtr group = osg::MaterialGroup::create();
    osg::beginEditCP(group);
    group->setMaterial(uber);
    osg::endEditCP(group);
    // Naming "Material" here keeps the material shared between original and clone, although its
    // own type name is UberMaterial.
    osg::NodePtr shared = osg::deepCloneTree(nodeWith(group), "Material");
    EXPECT_EQ(osg::MaterialGroupPtr::dcast(shared->getCore())->getMaterial(), uber);
    osg::NodePtr copied = osg::deepCloneTree(nodeWith(group), "");
    // This clone gets a material of its own, and the cast proves that it is still an UberMaterial,
    // not reduced to a SimpleMaterial.
    auto uberCopy = osg::UberMaterialPtr::dcast(osg::MaterialGroupPtr::dcast(copied->getCore())->getMaterial());
    ASSERT_TRUE(uberCopy);
    EXPECT_NE(uberCopy, uber);
}

}  // namespace

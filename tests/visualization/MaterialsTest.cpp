// Materials: one material node per instance with a material, filled from the referenced Material
// (an occurrence's reference first), placed before the part node, and copied as the holder of
// every representation walked inside that instance.
#include "tests/visualization/BuilderSupport.h"

#include "platform/host/ExtReference.h"
#include "platform/osg/MaterialGroup.h"

namespace BuilderTests {
namespace {

osg::SimpleMaterialPtr materialOf(const osg::NodePtr& node) {
    const osg::MaterialGroupPtr group = node ? osg::MaterialGroupPtr::dcast(node->getCore()) : osg::MaterialGroupPtr();
    EXPECT_TRUE(group) << "no material group on " << nameOf(node);
    return group ? osg::SimpleMaterialPtr::dcast(group->getMaterial()) : osg::SimpleMaterialPtr();
}

std::string materialName(const osg::SimpleMaterialPtr& material) {
    const std::string* name = material ? material->getName() : nullptr;
    return name ? *name : "<none>";
}

struct Values {
    osg::Color3f ambient, diffuse, emission, specular;
    float transparency, shininess;
};

void expectValues(const osg::SimpleMaterialPtr& material, const Values& expected) {
    ASSERT_TRUE(material);
    EXPECT_EQ(material->getAmbient(), expected.ambient);
    EXPECT_EQ(material->getDiffuse(), expected.diffuse);
    EXPECT_EQ(material->getEmission(), expected.emission);
    EXPECT_EQ(material->getSpecular(), expected.specular);
    EXPECT_FLOAT_EQ(material->getTransparency(), expected.transparency);
    EXPECT_FLOAT_EQ(material->getShininess(), expected.shininess);
}

const osg::Color3f black(0.f, 0.f, 0.f);

class Materials : public BuilderTest {
protected:
    void SetUp() override {
        BuilderTest::SetUp();
        root = import(structure, dataPath("materials.plmxml"), false);
        graph = at(root, {0});
        ASSERT_TRUE(graph);
        ASSERT_EQ(graph->getNChildren(), 10u);  // a material node and a part node per top-level instance
    }
    /// The holder above the file reference of the representation below part node `part`.
    osg::NodePtr holderBelow(const osg::NodePtr& part) {
        const osg::NodePtr representation = at(part, {0});
        EXPECT_EQ(nameOf(representation), "leaf-geom");
        const osg::NodePtr holder = at(representation, {0});
        EXPECT_TRUE(hasCore<osg::MaterialGroup>(holder));
        EXPECT_TRUE(hasCore<osg::ExtReference>(at(holder, {0})));
        return holder;
    }

    Structure structure;
    osg::NodePtr root, graph;
};

TEST_F(Materials, FillsValuesFromTheMaterialAndItsDefaults) {
    const osg::NodePtr red = at(graph, {0});
    EXPECT_EQ(nameOf(red), "Red");
    EXPECT_EQ(materialName(materialOf(red)), "Red");
    expectValues(materialOf(red), {osg::Color3f(0.1f, 0.1f, 0.1f), osg::Color3f(1, 0, 0), osg::Color3f(0, 0, 0.5f),
                                   osg::Color3f(0.2f, 0.3f, 0.4f), 0.75f, 0.8f});
    // No colour attributes: the Material element's defaults.
    expectValues(materialOf(at(graph, {2})), {black, osg::Color3f(0.5f, 0.5f, 0.5f), black, black, 0.f, 0.f});
}

TEST_F(Materials, OccurrenceMaterialReplacesTheInstanceMaterial) {
    const osg::NodePtr blue = at(graph, {6});
    EXPECT_EQ(nameOf(blue), "Blue");
    // Two and four numbers in a colour list give that channel its default.
    expectValues(materialOf(blue), {black, osg::Color3f(0, 0, 1), black, black, 0.f, 0.f});
    EXPECT_EQ(nameOf(at(graph, {7})), "leaf");  // unnamed part at the top level: its id
}

TEST_F(Materials, EveryInstanceGetsItsOwnMaterialNode) {
    const osg::NodePtr first = at(graph, {2}), second = at(graph, {4});
    EXPECT_EQ(nameOf(first), "Steel");
    EXPECT_EQ(nameOf(second), "Steel");
    EXPECT_NE(first, second);
    EXPECT_NE(materialOf(first), materialOf(second));
    EXPECT_EQ(materialName(materialOf(second)), "Steel");
}

TEST_F(Materials, MaterialNodeHasNoChildrenAndPrecedesThePartNode) {
    for (unsigned int i = 0; i < 10; i += 2) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(hasCore<osg::MaterialGroup>(at(graph, {i})));
        EXPECT_EQ(at(graph, {i})->getNChildren(), 0u);
        EXPECT_TRUE(hasCore<osg::Transform>(at(graph, {i + 1})));
    }
}

TEST_F(Materials, UnresolvedMaterialStillGivesAnUnnamedDefaultMaterial) {
    const osg::NodePtr node = at(graph, {8});
    EXPECT_EQ(nameOf(node), "<none>");
    const osg::SimpleMaterialPtr material = materialOf(node);
    EXPECT_EQ(materialName(material), "<none>");
    const osg::SimpleMaterialPtr fresh = osg::SimpleMaterial::create();
    expectValues(material, {fresh->getAmbient(), fresh->getDiffuse(), fresh->getEmission(), fresh->getSpecular(),
                            fresh->getTransparency(), fresh->getShininess()});
    // It still applies to the representations below.
    EXPECT_NE(materialOf(holderBelow(at(graph, {9}))), material);
}

TEST_F(Materials, InnermostMaterialReachesTheGeometryAsACopy) {
    const osg::NodePtr assembly = at(graph, {1});
    ASSERT_EQ(assembly->getNChildren(), 3u);  // inner's material node, inner's part, plain's part
    const osg::NodePtr green = at(assembly, {0});
    EXPECT_EQ(nameOf(green), "Green");

    const osg::NodePtr innerHolder = holderBelow(at(assembly, {1}));
    EXPECT_NE(innerHolder, green);
    EXPECT_NE(materialOf(innerHolder), materialOf(green));  // a copy that shares nothing
    EXPECT_EQ(materialOf(innerHolder)->getDiffuse(), osg::Color3f(0, 1, 0));

    // After the inner instance, the outer instance's material is in force again.
    EXPECT_EQ(nameOf(at(assembly, {2})), "Plain");
    const osg::NodePtr plainHolder = holderBelow(at(assembly, {2}));
    EXPECT_EQ(materialOf(plainHolder)->getDiffuse(), osg::Color3f(1, 0, 0));
    EXPECT_NE(materialOf(plainHolder), materialOf(at(graph, {0})));
    EXPECT_EQ(structure.entry(3)->getGeometryHolder(), innerHolder);
}

TEST_F(Materials, RepresentationsOutsideAnyMaterialGetNoHolder) {
    Structure plain;
    const osg::NodePtr top = import(plain, dataPath("walk_structure.plmxml"), false);
    for (unsigned int id = 0; id < plain.getEntryCount(); ++id)
        EXPECT_FALSE(plain.entry(id)->getGeometryHolder()) << id;
    EXPECT_TRUE(hasCore<osg::ExtReference>(at(top, {0, 0, 0, 0})));  // the file reference is child 0 itself
}

}  // namespace
}  // namespace BuilderTests

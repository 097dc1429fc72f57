// Names: every node and material given the same text by one import carries one name object, so
// a long name placed many times is stored once.
#include "tests/visualization/BuilderSupport.h"

#include "platform/osg/MaterialGroup.h"

namespace BuilderTests {
namespace {

class Names : public BuilderTest {};

TEST_F(Names, NodesAndMaterialsWithTheSameTextShareOneNameObject) {
    const std::string longName(4000, 'n');
    const std::string path = writeDocument("<InstanceGraph id=\"g\" rootRefs=\"#a #b #c\">"
                                           "<Instance id=\"a\" name=\"" +
                                           longName +
                                           "\" partRef=\"#p\" materialRef=\"#m\" transformRef=\"#t\"/>"
                                           "<Instance id=\"b\" name=\"" +
                                           longName +
                                           "\" partRef=\"#p\" materialRef=\"#m\" transformRef=\"#t\"/>"
                                           "<Instance id=\"c\" name=\"" +
                                           longName +
                                           "\" partRef=\"#p\" materialRef=\"#m\" transformRef=\"#t\"/>"
                                           "<Part id=\"p\" name=\"" +
                                           longName +
                                           "\" representationRefs=\"#r\"/>"
                                           "<Transform id=\"t\" type=\"translate\">1 2 3</Transform>"
                                           "</InstanceGraph>"
                                           "<Representation id=\"r\" format=\"WRL\" location=\"p.wrl\"/>"
                                           "<Material id=\"m\" name=\"" +
                                           longName + "\"/>");
    Structure structure;
    const osg::NodePtr root = import(structure, path, false);
    const osg::NodePtr graph = at(root, {0});
    ASSERT_TRUE(graph);

    // Per instance: the transform node, the material node and its copy that holds the
    // representation's geometry, the part node, and the representation node named after the part.
    std::vector<osg::NodePtr> named;
    std::vector<osg::NodePtr> geometryNamed;
    std::vector<osg::MaterialPtr> materials;
    osg::visitSubtree(graph, [&](osg::Node& node) {
        const std::string* name = node.findName();
        if (name && *name == longName) named.emplace_back(&node);
        if (name && *name == longName + "-geom") geometryNamed.emplace_back(&node);
        if (auto group = osg::MaterialGroupPtr::dcast(node.getCore())) materials.push_back(group->getMaterial());
    });
    ASSERT_EQ(named.size(), 12u);
    for (const osg::NodePtr& node : named) EXPECT_EQ(node->getNameObject(), named[0]->getNameObject());
    ASSERT_EQ(geometryNamed.size(), 3u);
    for (const osg::NodePtr& node : geometryNamed) EXPECT_EQ(node->getNameObject(), geometryNamed[0]->getNameObject());
    ASSERT_EQ(materials.size(), 6u);  // each material node and the copy holding its representation's geometry
    for (const osg::MaterialPtr& material : materials) {
        ASSERT_TRUE(material && material->getName());
        EXPECT_EQ(material->getName(), &named[0]->getNameObject()->getText());
    }
}

}  // namespace
}  // namespace BuilderTests

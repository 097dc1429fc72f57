// What a picture and a glTF export take from the scene: an entry switched off is neither drawn
// nor exported, and geometry whose arrays cannot be shown is left out rather than read past
// their end.
#include "platform/osg/Geometry.h"
#include "tools/DrawList.h"
#include "tools/EntryListing.h"
#include "tools/GltfExport.h"
#include "tools/Picture.h"

#include <QColor>
#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <cmath>
#include <limits>

using namespace PlmxmlHost;

namespace {

const std::string viewData = std::string(PLMXML_TEST_DATA) + "/view";

// Counts strongly red pixels over the whole picture; the bounds leave room for shading, while the
// pale background fails on green and blue.
int redPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += qRed(p) > 150 && qGreen(p) < 60 && qBlue(p) < 60 ? 1 : 0;
        }
    return n;
}

TEST(ShownScene, AnInactiveEntryIsNeitherDrawnNorExported) {
    ListedStructure structure;
    const osg::NodePtr root = buildLikeImport(structure, viewData + "/placed.plmxml");
    ASSERT_TRUE(root);
    // Three items first, so that the two found later show that exactly one has gone.
    ASSERT_EQ(collectDrawList(root).items.size(), 3u);
    std::string error;
    const QImage before = drawPicture(collectDrawList(root), ViewSide::Front, 120, 90, error);
    ASSERT_FALSE(before.isNull()) << error;
    EXPECT_GT(redPixels(before), 50);

    structure.setActive(2, false);  // the red box on the left
    // The list is collected again because the switch acts on the scene, and a list is made from
    // the scene as it stands at the call.
    const DrawList list = collectDrawList(root);
    EXPECT_EQ(list.items.size(), 2u);
    // The two items left hold 24 triangles between them, and the export below must reach the same
    // number from the same root.
    EXPECT_EQ(list.triangles, 24u);
    const QImage after = drawPicture(list, ViewSide::Front, 120, 90, error);
    ASSERT_FALSE(after.isNull()) << error;
    EXPECT_EQ(redPixels(after), 0);

    const std::string path = std::string(PLMXML_ACTUAL_DIR) + "/inactive.glb";
    GltfCounts counts;
    ASSERT_TRUE(writeGltf(root, NodeExtras(), path, counts, error)) << error;
    EXPECT_EQ(counts.triangles, 24u);
    // Both remaining parts share one material, and the material used only by the inactive part is
    // not written either.
    EXPECT_EQ(counts.materials, 1u);
    tinygltf::Model model;
    tinygltf::TinyGLTF reader;
    std::string warning;
    // Reading the file back with tinygltf checks what was really written, not just the counts the
    // exporter reports.
    ASSERT_TRUE(reader.LoadBinaryFromFile(&model, &error, &warning, path)) << error;
    ASSERT_EQ(model.materials.size(), 1u);
    EXPECT_EQ(model.materials[0].name, "Blue");
}

TEST(ShownScene, GeometryThatCannotBeShownIsLeftOut) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<osg::Pnt3f> positions;
        std::vector<osg::UInt32> indices;
    };
    // Each case breaks one rule: with three positions the valid indices are 0 to 2, so 3 is past
    // the end; the second has a NaN coordinate; the third has two indices where a triangle needs
    // three.
    const Case cases[] = {
        {"an index past the positions", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 3}},
        {"a position that is not a number", {{0, 0, 0}, {nan, 0, 0}, {0, 1, 0}}, {0, 1, 2}},
        {"no whole triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The smallest scene that can hold the geometry: a root with one child whose core it is.
        // Each change is made between beginEditCP and endEditCP on the container being changed.
        osg::NodePtr root = osg::Node::create();
        osg::NodePtr shown = osg::Node::create();
        osg::GeometryPtr geometry = osg::Geometry::create();
        osg::beginEditCP(geometry);
        geometry->setPositions(c.positions);
        geometry->setIndices(c.indices);
        osg::endEditCP(geometry);
        osg::beginEditCP(shown);
        shown->setCore(geometry);
        osg::endEditCP(shown);
        osg::beginEditCP(root);
        root->addChild(shown);
        osg::endEditCP(root);

        EXPECT_TRUE(collectDrawList(root).items.empty());
        GltfCounts counts;
        std::string error;
        // Bad geometry does not fail the export: the file is written with both nodes, root and
        // child, but without a mesh.
        ASSERT_TRUE(writeGltf(root, NodeExtras(), std::string(PLMXML_ACTUAL_DIR) + "/unshown.glb", counts, error));
        EXPECT_EQ(counts.meshes, 0u);
        EXPECT_EQ(counts.nodes, 2u);
    }
}

}  // namespace

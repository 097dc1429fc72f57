// What a picture and a glTF export take from the scene: an entry switched off is neither drawn
// nor exported, geometry whose arrays cannot be shown is left out rather than read past their
// end, and line segments are drawn in their material's colour.
#include "HandMadeScene.h"

#include "platform/osg/Geometry.h"
#include "tools/view/DrawList.h"
#include "tools/EntryListing.h"
#include "tools/view/GltfExport.h"
#include "tools/view/Picture.h"

#include <QColor>
#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <cmath>
#include <limits>

using namespace PlmxmlHost;

namespace {

const std::string viewData = std::string(PLMXML_TEST_DATA) + "/view";

/// How many pixels of `image` pass `test`.
template <class Test>
int count(const QImage& image, Test test) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += test(image.pixel(x, y)) ? 1 : 0;
    return n;
}

int redPixels(const QImage& image) {
    return count(image, [](QRgb p) { return qRed(p) > 150 && qGreen(p) < 60 && qBlue(p) < 60; });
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
    const std::vector<osg::Pnt3f> triangle{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    struct Case {
        const char* what;
        std::vector<osg::Pnt3f> positions;
        std::vector<osg::UInt32> indices, lines;
    };
    const Case cases[] = {
        {"an index past the positions", triangle, {0, 1, 3}, {}},
        {"a position that is not a number", {{0, 0, 0}, {nan, 0, 0}, {0, 1, 0}}, {0, 1, 2}, {}},
        {"no whole triangle", triangle, {0, 1}, {}},
        // line segments
        {"a line index past the positions", triangle, {}, {0, 1, 1, 3}},
        {"a line index past the positions beside good triangles", triangle, {0, 1, 2}, {2, 3}},
        {"a line position that is not a number", {{0, 0, 0}, {nan, 0, 0}}, {}, {0, 1}},
        {"no whole line segment", triangle, {}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const osg::NodePtr root = sceneOf({makeGeometry(c.positions, c.indices, c.lines)});

        EXPECT_TRUE(collectDrawList(root).items.empty());
        GltfCounts counts;
        std::string error;
        ASSERT_TRUE(writeGltf(root, NodeExtras(), std::string(PLMXML_ACTUAL_DIR) + "/unshown.glb", counts, error));
        EXPECT_EQ(counts.meshes, 0u);
        EXPECT_EQ(counts.nodes, 2u);
    }
}

TEST(ShownScene, LineSegmentsAreDrawnUnlitInTheirMaterialsColour) {
    // A square 100 wide in the XZ plane: its outline alone in red, seen from the front (along +Y);
    // then a blue face of the square with a red segment across its middle, lying on the face.
    const std::vector<osg::Pnt3f> square{{-50, 0, -50}, {50, 0, -50}, {50, 0, 50},
                                         {-50, 0, 50},  {-50, 0, 0},  {50, 0, 0}};
    const osg::NodePtr outline = sceneOf(
        {makeGeometry(square, {}, {0, 1, 1, 2, 2, 3, 3, 0}, diffuseMaterial(1, 0, 0))});
    const osg::NodePtr onFace = sceneOf({makeGeometry(square, {0, 1, 2, 0, 2, 3}, {}, diffuseMaterial(0, 0, 1)),
                                         makeGeometry(square, {}, {4, 5}, diffuseMaterial(1, 0, 0))});

    const DrawList lines = collectDrawList(outline);
    ASSERT_EQ(lines.items.size(), 1u);
    EXPECT_EQ(lines.triangles, 0u);
    EXPECT_EQ(lines.lines, 4u);
    EXPECT_EQ(lines.bounds.min[0], -50);  // the line vertices make the box
    EXPECT_EQ(lines.bounds.max[2], 50);

    std::string error;
    const QImage outlined = drawPicture(lines, ViewSide::Front, 160, 120, error);
    ASSERT_FALSE(outlined.isNull()) << error;
    outlined.save(QString::fromStdString(std::string(PLMXML_ACTUAL_DIR) + "/outline.png"));
    // Drawn one pixel wide, a side covers at least two thirds of one pixel across it, however it
    // falls on them (thinner, it would be a faint pink); unlit, its red is the material's, where
    // the head light would leave these segments, which face no way, dark.
    auto red = [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 100 && qBlue(p) < 100; };
    EXPECT_GT(count(outlined, red), 200);  // four sides of some 80 pixels each
    const QRgb middle = outlined.pixel(80, 60);
    EXPECT_TRUE(qRed(middle) > 235 && qGreen(middle) > 235 && qBlue(middle) > 240) << std::hex << middle;

    const QImage face = drawPicture(collectDrawList(onFace), ViewSide::Iso, 160, 120, error);
    ASSERT_FALSE(face.isNull()) << error;
    face.save(QString::fromStdString(std::string(PLMXML_ACTUAL_DIR) + "/line-on-face.png"));
    EXPECT_GT(count(face, [](QRgb p) { return qBlue(p) > 100 && qRed(p) < 60 && qGreen(p) < 60; }), 1500);
    // The segment shows from one side of the face to the other (some 60 pixels), not half hidden in it.
    EXPECT_GT(count(face, [](QRgb p) { return qRed(p) > 100 && qRed(p) > qGreen(p) + 60; }), 45);
}

}  // namespace

// The render command run as a program: properties of the pictures it draws (what covers the
// middle, which side a part is drawn on, colours, transparency), the picture of an empty scene,
// and a file that does not import.
#include "RunnerProcess.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::string viewData = std::string(PLMXML_TEST_DATA) + "/view";
const std::string examples = PLMXML_EXAMPLES;

std::string outputPath(const std::string& name) {
    return std::string(PLMXML_ACTUAL_DIR) + "/" + name;
}

/// Renders `file` (relative to `directory`) to a fresh PNG and reads it back.
QImage render(const std::string& directory, const std::string& options, const std::string& file, RunnerResult& result,
              const std::string& name) {
    const std::string png = outputPath(name);
    std::remove(png.c_str());
    result = runHost(directory, "render " + options + " --png '" + png + "' " + file);
    return QImage(QString::fromStdString(png));
}

/// The picture's background colour (240, 242, 247), give or take rounding.
bool isBackground(QRgb pixel) {
    return std::abs(qRed(pixel) - 240) <= 2 && std::abs(qGreen(pixel) - 242) <= 2 && std::abs(qBlue(pixel) - 247) <= 2;
}
bool isRed(QRgb pixel) {
    return qRed(pixel) > 150 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}
bool isBlue(QRgb pixel) {
    return qBlue(pixel) > 150 && qRed(pixel) < 60 && qGreen(pixel) < 60;
}

/// How many pixels of `image` within columns [from, to) pass `test`.
template <class Test>
int count(const QImage& image, int from, int to, Test test) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = from; x < to; ++x) n += test(image.pixel(x, y)) ? 1 : 0;
    return n;
}

TEST(Picture, TheBundledExampleFillsTheMiddleFromEverySide) {
    for (const char* view : {"iso", "front", "back", "left", "right", "top", "bottom"}) {
        SCOPED_TRACE(view);
        RunnerResult result;
        const QImage image = render(examples + "/car", std::string("--size 160x120 --view ") + view, "car.plmxml",
                                    result, std::string("car-") + view + ".png");
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out.rfind("rendered car.plmxml: 8 geometries, 128 triangles, " + std::string(view), 0), 0u)
            << result.out;
        ASSERT_EQ(image.size(), QSize(160, 120));
        EXPECT_FALSE(isBackground(image.pixel(80, 60)));
        // Framed with room to spare: the corners show the background.
        for (const QPoint corner : {QPoint(0, 0), QPoint(159, 0), QPoint(0, 119), QPoint(159, 119)})
            EXPECT_TRUE(isBackground(image.pixel(corner)));
    }
}

TEST(Picture, DefaultSizeAndSmoothedEdges) {
    RunnerResult result;
    const QImage image = render(examples + "/car", "", "car.plmxml", result, "car-default.png");
    ASSERT_EQ(result.status, 0) << result.err;
    ASSERT_EQ(image.size(), QSize(1024, 768));
    // Averaged samples leave colours between the parts and the background along the edges.
    int blended = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            blended += !isBackground(p) && qBlue(p) > 200 && qRed(p) > 200 && qRed(p) < 238 ? 1 : 0;
        }
    EXPECT_GT(blended, 0);
}

TEST(Picture, PartsAreDrawnWhereTheyArePlacedInTheirMaterialsColours) {
    // Red sits at -X: on the left seen from the front, on the right seen from the back.
    struct Case {
        const char* view;
        bool redOnLeft;
    };
    for (const Case& c : {Case{"front", true}, Case{"back", false}, Case{"iso", true}}) {
        SCOPED_TRACE(c.view);
        RunnerResult result;
        const QImage image = render(viewData, std::string("--size 200x150 --view ") + c.view, "placed.plmxml", result,
                                    std::string("placed-") + c.view + ".png");
        ASSERT_EQ(result.status, 0) << result.err;
        ASSERT_EQ(image.size(), QSize(200, 150));
        const int half = image.width() / 2;
        const int redLeft = count(image, 0, half, isRed), redRight = count(image, half, image.width(), isRed);
        const int blueLeft = count(image, 0, half, isBlue), blueRight = count(image, half, image.width(), isBlue);
        if (c.redOnLeft) {
            EXPECT_GT(redLeft, 100);
            EXPECT_EQ(redRight, 0);
            EXPECT_GT(blueRight, 100);
            EXPECT_EQ(blueLeft, 0);
        } else {
            EXPECT_GT(redRight, 100);
            EXPECT_EQ(redLeft, 0);
            EXPECT_GT(blueLeft, 100);
            EXPECT_EQ(blueRight, 0);
        }
    }
}

TEST(Picture, AMirroredPlacementIsLitLikeItsTwin) {
    // The box on the right is the left one mirrored: the faces in view share their normal and
    // their material, so the middle of each shows one colour.
    for (const char* view : {"front", "back", "top"}) {
        SCOPED_TRACE(view);
        RunnerResult result;
        const QImage image = render(viewData, std::string("--size 200x150 --view ") + view, "mirrored.plmxml", result,
                                    std::string("mirrored-") + view + ".png");
        ASSERT_EQ(result.status, 0) << result.err;
        ASSERT_EQ(image.size(), QSize(200, 150));
        // The two runs of box pixels along the middle row, and the pixel in the middle of each.
        std::vector<QRgb> middles;
        const int y = image.height() / 2;
        for (int x = 0; x < image.width();) {
            if (isBackground(image.pixel(x, y))) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < image.width() && !isBackground(image.pixel(x, y))) ++x;
            middles.push_back(image.pixel((start + x) / 2, y));
        }
        ASSERT_EQ(middles.size(), 2u);
        for (int channel = 0; channel < 3; ++channel) {
            const int shift = 16 - 8 * channel;
            const int left = int(middles[0] >> shift & 0xff), right = int(middles[1] >> shift & 0xff);
            EXPECT_GT(left, 90) << std::hex << middles[0];
            EXPECT_NEAR(right, left, 3) << std::hex << middles[0] << " " << middles[1];
        }
    }
}

TEST(Picture, AClearPartLetsThePartBehindShow) {
    RunnerResult result;
    const QImage image = render(viewData, "--size 200x150 --view front", "transparent.plmxml", result, "clear.png");
    ASSERT_EQ(result.status, 0) << result.err;
    const QRgb middle = image.pixel(100, 75);
    // The clear blue box covers the middle; the red one behind it shows through.
    EXPECT_GT(qRed(middle), 60);
    EXPECT_GT(qBlue(middle), 60);
    EXPECT_LT(qGreen(middle), 60);
    // Seen from the back the red box is in front and hides the blue one.
    const QImage back = render(viewData, "--size 200x150 --view back", "transparent.plmxml", result, "clear-back.png");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(isRed(back.pixel(100, 75))) << std::hex << back.pixel(100, 75);
}

TEST(Picture, AnEmptySceneGivesAPictureThatSaysSo) {
    RunnerResult result;
    const QImage image = render(viewData, "--size 300x100", "empty.plmxml", result, "empty.png");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("nothing to draw"), std::string::npos) << result.out;
    ASSERT_EQ(image.size(), QSize(300, 100));
    const int total = image.width() * image.height();
    const int background = count(image, 0, image.width(), isBackground);
    EXPECT_GT(background, total * 3 / 4);  // the text, and nothing else
    EXPECT_LT(background, total);
}

TEST(Picture, AFileThatDoesNotImportWritesNothing) {
    for (const char* file : {"bad/malformed.plmxml", "bad/wrong-root.plmxml", "missing.plmxml"}) {
        SCOPED_TRACE(file);
        RunnerResult result;
        const QImage image = render(PLMXML_TEST_DATA, "", file, result, "bad.png");
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(image.isNull());
        EXPECT_NE(result.err.find("Couldn't open"), std::string::npos) << result.err;

        const std::string glb = outputPath("bad.glb");
        std::remove(glb.c_str());
        result = runHost(PLMXML_TEST_DATA, "export --gltf '" + glb + "' " + file);
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(readFile(glb).empty());
    }
}

TEST(Picture, AFileThatCannotBeWrittenIsAFailure) {
    const std::string nowhere = outputPath("no-such-folder");
    for (const std::string& arguments :
         {"render --png '" + nowhere + "/car.png' car.plmxml", "export --gltf '" + nowhere + "/car.glb' car.plmxml",
          "export --gltf '" + nowhere + "/car.gltf' car.plmxml",
          "export --gltf '" + nowhere + "/my car.gltf' car.plmxml"}) {
        SCOPED_TRACE(arguments);
        const RunnerResult result = runHost(examples + "/car", arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("cannot write '" + nowhere + "/"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("': No such file or directory\n"), std::string::npos) << result.err;
    }
}

}  // namespace

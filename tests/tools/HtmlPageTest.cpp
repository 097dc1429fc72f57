// The page of `export --html` as a file: its parts where they belong and escaped for where they
// stand, the scene's bytes back from the page whole, the entries as the page reads them, and
// the runner's one line when three.js is not installed. What the page does in a browser is
// html-page.js's.
#include "RunnerProcess.h"

#include "tools/EntryExport.h"
#include "tools/EntryListing.h"
#include "tools/view/HtmlPage.h"

#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <filesystem>
#include <string>

using namespace PlmxmlHost;

namespace {

const std::string actual = PLMXML_ACTUAL_DIR;
const std::string examples = PLMXML_EXAMPLES;

/// A viewer folder as scripts/install-viewer leaves it, with a stand-in for three.js.
std::string fakeViewer() {
    const std::string dir = actual + "/html-page-viewer";
    std::filesystem::create_directories(dir + "/node_modules/three");
    writeFile(dir + "/three-bundle.js", "export const REVISION = 'test';\n");
    writeFile(dir + "/node_modules/three/LICENSE", "The MIT License <three.js authors> & co\n");
    return dir;
}

/// The text of the element with `id`, up to its end tag.
std::string elementText(const std::string& page, const std::string& id) {
    const std::string start = "id=\"" + id + "\">";
    const std::size_t at = page.find(start);
    if (at == std::string::npos) return std::string();
    const std::size_t from = at + start.size();
    return page.substr(from, page.find("</", from) - from);
}

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

std::string decodeBase64(const std::string& text) {
    QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(text), QByteArray::AbortOnBase64DecodingErrors);
    return bytes.toStdString();
}

}  // namespace

TEST(HtmlPage, PartsStandEscapedWhereTheyBelong) {
    const std::string viewer = fakeViewer();
    // Texts from a document that would end or change the page's elements if written as they came.
    const std::string hostile = "</script><script>alert(1)</script><!--";
    HtmlPageParts parts;
    parts.title = "a<b> & \"c\".plmxml";
    parts.entriesJson = "[{\"name\": \"" + hostile + "\"}]";
    // Scenes of every length modulo three, so that base64's padding is read back too.
    for (const std::string& glb : {std::string(), std::string("g"), std::string("gl\0", 3), std::string("glTF\xff\x01", 6)}) {
        SCOPED_TRACE(glb.size());
        parts.glb = glb;
        const std::string path = actual + "/page.html";
        std::string error;
        ASSERT_TRUE(writeHtmlPage(parts, viewer, path, error)) << error;
        const std::string page = readFile(path);
        EXPECT_EQ(decodeBase64(elementText(page, "scene")), glb);
        EXPECT_NE(page.find("<title>a&lt;b&gt; &amp; &quot;c&quot;.plmxml</title>"), std::string::npos);
        EXPECT_EQ(page.find(hostile), std::string::npos);
        EXPECT_EQ(page.find("<script>alert"), std::string::npos);
        // The entries read back as they were written.
        const QJsonDocument entries =
            QJsonDocument::fromJson(QByteArray::fromStdString(elementText(page, "entries")));
        ASSERT_TRUE(entries.isArray());
        EXPECT_EQ(entries.array().at(0).toObject().value("name").toString().toStdString(), hostile);
        // three.js as a module of the import map, its licence in the page, escaped.
        EXPECT_NE(page.find("data:text/javascript;base64,ZXhwb3J0IGNvbnN0IFJFVklTSU9OID0gJ3Rlc3QnOwo="),
                  std::string::npos);
        EXPECT_NE(page.find("The MIT License &lt;three.js authors&gt; &amp; co"), std::string::npos);
        // No place of the template is left unfilled.
        for (const char* place : {"@TITLE@", "@STYLE@", "@THREE@", "@THREE_LICENCE@", "@ENTRIES@", "@SCENE@", "@VIEWER@"})
            EXPECT_EQ(page.find(place), std::string::npos) << place;
        EXPECT_EQ(occurrences(page, "<script"), occurrences(page, "</script>"));
    }
}

TEST(HtmlPage, WithoutThreeJsNothingIsWrittenAndOneLineSaysWhatToRun) {
    const std::string empty = actual + "/html-page-no-viewer";
    std::filesystem::create_directories(empty);
    const std::string path = actual + "/no-page.html";
    std::remove(path.c_str());
    std::string error;
    EXPECT_FALSE(writeHtmlPage(HtmlPageParts(), empty, path, error));
    EXPECT_NE(error.find("scripts/install-viewer"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path));

    // The runner: exit 1, its line on standard error, no page.
    const RunnerResult run =
        runHost(actual, "export --html no-page.html '" + examples + "/car/car.plmxml'", "export PLMXML_VIEWER_DIR=" + empty + ";");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("plmxml-host: cannot write a page without three.js"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(HtmlPage, EntriesCarryTheirPlaceInTheTreeAndTheWorld) {
    ListedStructure structure;
    const osg::NodePtr root = buildLikeImport(structure, examples + "/car/car.plmxml");
    ASSERT_TRUE(root);
    structure.setActive(2, false);
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString(pageEntriesJson(structure, root)));
    ASSERT_TRUE(document.isArray());
    const QJsonArray entries = document.array();
    ASSERT_EQ(entries.size(), int(structure.getEntryCount()));
    for (int id = 0; id < entries.size(); ++id) {
        const QJsonObject entry = entries.at(id).toObject();
        EXPECT_EQ(entry.value("id").toInt(), id);
        EXPECT_EQ(entry.value("name").toString().toStdString(), structure.getName(unsigned(id)));
        EXPECT_EQ(entry.value("node").toInt(), id);  // no two entries of the car share a node
        EXPECT_EQ(entry.value("active").toBool(), id != 2);
    }
    EXPECT_TRUE(entries.at(0).toObject().value("parent").isNull());
    // The body sits 400 mm up; the front left wheel at (1300, 750, 300) in the chassis.
    const QJsonObject body = entries.at(2).toObject();
    EXPECT_EQ(body.value("parent").toInt(), 1);
    EXPECT_EQ(body.value("world").toArray().at(11).toDouble(), 400.0);
    const QJsonArray values = body.value("userValues").toArray();
    ASSERT_FALSE(values.isEmpty());
    EXPECT_EQ(values.at(0).toArray().at(0).toString(), "Paint");
    const QJsonArray wheel = entries.at(5).toObject().value("world").toArray();
    EXPECT_EQ(wheel.at(3).toDouble(), 1300.0);
    EXPECT_EQ(wheel.at(7).toDouble(), 750.0);
    EXPECT_EQ(wheel.at(11).toDouble(), 300.0);
}

TEST(HtmlPage, ThePagesSceneHoldsWhatTheImportSwitchedOff) {
    ListedStructure structure;
    const osg::NodePtr root = buildLikeImport(structure, examples + "/car/car.plmxml");
    ASSERT_TRUE(root);
    const NodeExtras extras = entryExtras(structure, examples + "/car/car.plmxml");
    std::string shownGlb, error;
    GltfCounts shown, switchedOff;
    ASSERT_TRUE(gltfBinaryWithInactive(root, extras, shownGlb, shown, error)) << error;
    structure.setActive(2, false);  // the body's geometry switched off
    std::string glb;
    ASSERT_TRUE(gltfBinaryWithInactive(root, extras, glb, switchedOff, error)) << error;
    EXPECT_EQ(switchedOff.nodes, shown.nodes);
    EXPECT_EQ(switchedOff.triangles, shown.triangles);

    tinygltf::Model model;
    std::string warning;
    ASSERT_TRUE(tinygltf::TinyGLTF().LoadBinaryFromMemory(&model, &error, &warning,
                                                          reinterpret_cast<const unsigned char*>(glb.data()),
                                                          unsigned(glb.size())))
        << error;
    std::size_t marked = 0;
    for (const tinygltf::Node& node : model.nodes)
        if (node.extras.IsObject() && node.extras.Has("active")) {
            ++marked;
            EXPECT_FALSE(node.extras.Get("active").Get<bool>());
        }
    EXPECT_EQ(marked, 1u);  // the body's geometry node, and nothing else
}

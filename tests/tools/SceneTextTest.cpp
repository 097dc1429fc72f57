// A geometry in the runner's text and JSON output: its line count beside its triangle count where
// it has line segments, and the words as they were where it has none.
#include "HandMadeScene.h"

#include "tools/JsonWriter.h"
#include "tools/SceneJson.h"
#include "tools/SceneText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>

using namespace PlmxmlHost;

namespace {

TEST(SceneText, GeometryCountsItsLinesWhereItHasThem) {
    struct Case {
        const char* what;
        std::vector<osg::UInt32> triangles, lines;
        const char* text;  // the geometry's line
        const char* json;  // its counts, without white space
    };
    const Case cases[] = {
        {"triangles alone",
         {0, 1, 2},
         {},
         "  <unnamed>  Geometry 1 triangles, 3 vertices, no material\n",
         R"("triangles":1,"vertices":3,)"},
        {"lines alone",
         {},
         {0, 1, 1, 2},
         "  <unnamed>  Geometry 0 triangles, 2 lines, 3 vertices, no material\n",
         R"("triangles":0,"lines":2,"vertices":3,)"},
        {"both",
         {0, 1, 2},
         {0, 1, 1, 2, 2, 0},
         "  <unnamed>  Geometry 1 triangles, 3 lines, 3 vertices, no material\n",
         R"("triangles":1,"lines":3,"vertices":3,)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const osg::NodePtr root = sceneOf({makeGeometry({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, c.triangles, c.lines)});
        std::ostringstream text;
        ObjectNumbering shared;
        writeSceneText(text, root, shared);
        EXPECT_EQ(text.str(), std::string("<unnamed>  (no core)\n") + c.text);

        std::ostringstream json;
        JsonWriter writer(json);
        ObjectNumbering cores, materials;
        writeSceneJson(writer, root, cores, materials);
        std::string compact = json.str();
        compact.erase(std::remove_if(compact.begin(), compact.end(), [](unsigned char ch) { return std::isspace(ch); }),
                      compact.end());
        EXPECT_NE(compact.find(c.json), std::string::npos) << json.str();
        EXPECT_EQ(compact.find("\"lines\"") != std::string::npos, !c.lines.empty());
    }
}

}  // namespace

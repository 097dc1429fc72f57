// The scenes that the builder's fixtures give, as the host runner dumps them: each <case>.plmxml
// of the fixture folder beside its <case>.scene.json, the whole tree with names, cores (nodes
// sharing a core show the same core id), matrices and file paths. The index paths that the other
// tests of this folder assert (`at(car, {0, 0})`) are read off these files. With UPDATE_GOLDEN=1
// the files are written anew instead (review the diff before committing it).
#include "tests/FolderListing.h"
#include "tests/tools/RunnerProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::string dataDir = PLMXML_TEST_DATA;

}  // namespace

class SceneDump : public testing::TestWithParam<std::string> {};

TEST_P(SceneDump, MatchesTheFixturesSceneFile) {
    const RunnerResult result = runHost(dataDir, "import --json " + GetParam() + ".plmxml");
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string expectedPath = dataDir + "/" + GetParam() + ".scene.json";
    const char* update = std::getenv("UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        writeFile(expectedPath, result.out);
        return;
    }
    const std::string expected = readFile(expectedPath);
    ASSERT_FALSE(expected.empty()) << "no scene file " << expectedPath;
    if (result.out == expected) return;
    const std::string actualPath = std::string(PLMXML_ACTUAL_DIR) + "/" + GetParam() + ".scene.json.actual";
    writeFile(actualPath, result.out);
    ADD_FAILURE() << "the scene differs from its file\n  expected: " << expectedPath << "\n  actual:   " << actualPath;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SceneDump, testing::ValuesIn(caseNamesIn(dataDir, ".plmxml")),
                         [](const testing::TestParamInfo<std::string>& info) { return alphanumeric(info.param); });

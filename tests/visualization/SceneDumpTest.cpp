// The scenes that the builder's fixtures give, as the host runner dumps them: each <case>.plmxml
// of the fixture folder beside its <case>.scene.json, the whole tree with names, cores (nodes
// sharing a core show the same core id), matrices and file paths. The index paths that the other
// tests of this folder assert (`at(car, {0, 0})`) are read off these files. With UPDATE_GOLDEN=1
// the files are written anew instead (review the diff before committing it).
#include "tests/tools/RunnerProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <vector>

namespace {

const std::string dataDir = PLMXML_TEST_DATA;

/// The fixture files directly in the data folder, without their ".plmxml".
std::vector<std::string> fixtureCases() {
    std::vector<std::string> cases;
    if (DIR* dir = ::opendir(dataDir.c_str())) {
        const std::string suffix = ".plmxml";
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                cases.push_back(name.substr(0, name.size() - suffix.size()));
        }
        ::closedir(dir);
    }
    std::sort(cases.begin(), cases.end());
    return cases;
}

std::string testName(const testing::TestParamInfo<std::string>& info) {
    std::string name;
    for (char c : info.param)
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    return name;
}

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

INSTANTIATE_TEST_SUITE_P(Fixtures, SceneDump, testing::ValuesIn(fixtureCases()), testName);

#include "tools/RunnerOptions.h"

#include <gtest/gtest.h>

#include <sstream>

using PlmxmlHost::parseArguments;
using PlmxmlHost::RunnerOptions;

namespace {
std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> result;
    for (std::string word; in >> word;) result.push_back(word);
    return result;
}
}  // namespace

TEST(RunnerOptions, ReadsCommandsAndOptions) {
    std::string error;
    auto options = parseArguments(words("import --json --no-referenced-files --uber-materials --mb-options "
                                        "importunits=Inch,foo=1 a.plmxml b.plmxml"),
                                  error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->command, RunnerOptions::Command::Import);
    EXPECT_EQ(options->output, RunnerOptions::Output::Json);
    EXPECT_FALSE(options->importReferencedFiles);
    EXPECT_TRUE(options->uberMaterials);
    EXPECT_EQ(options->mbOptions.value_or(""), "importunits=Inch,foo=1");
    EXPECT_EQ(options->files, (std::vector<std::string>{"a.plmxml", "b.plmxml"}));
    EXPECT_TRUE(options->pluginPath.empty());

    options = parseArguments(words("--plugin lib/x.so import --summary -- --odd.plmxml"), error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->pluginPath, "lib/x.so");
    EXPECT_EQ(options->output, RunnerOptions::Output::Summary);
    EXPECT_EQ(options->files, std::vector<std::string>{"--odd.plmxml"});
    EXPECT_TRUE(options->importReferencedFiles);
    EXPECT_FALSE(options->mbOptions);

    options = parseArguments(words("entries --json car.plmxml"), error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->command, RunnerOptions::Command::Entries);

    options = parseArguments(words("dialog"), error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->command, RunnerOptions::Command::Dialog);
    EXPECT_EQ(options->output, RunnerOptions::Output::Tree);

    options = parseArguments(words("import --help"), error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->command, RunnerOptions::Command::Help);
}

TEST(RunnerOptions, RefusesUsageErrors) {
    const char* const cases[] = {
        "",                                   // no command
        "convert a.plmxml",                   // unknown command
        "import",                             // no file
        "import --jsn a.plmxml",              // unknown option
        "import --json --summary a.plmxml",   // two outputs
        "import a.plmxml --mb-options",       // option without its value
        "import a.plmxml --plugin",
        "dialog a.plmxml",                    // the dialog asks for the files
        "entries",                            // entries takes exactly one file
        "entries a.plmxml b.plmxml",
        "entries --summary a.plmxml",
    };
    for (const char* line : cases) {
        SCOPED_TRACE(line);
        std::string error;
        EXPECT_FALSE(parseArguments(words(line), error));
        EXPECT_FALSE(error.empty());
    }
}

/*
 * Checks how command lines become RunnerOptions and how a usage error is worded. Each command line
 * is a plain string that words() splits before parseArguments or usageErrorLine sees it. An
 * accepted line must give a result whose fields are then compared, while a refused one must give
 * an empty result and a message in `error`. ASSERT_TRUE comes before the fields are read, so an
 * unexpected refusal ends the test with the parser's message instead of dereferencing an empty
 * result.
 */
#include "tools/RunnerOptions.h"

#include <gtest/gtest.h>

#include <sstream>

using PlmxmlHost::parseArguments;
using PlmxmlHost::RunnerOptions;

namespace {
// Stream extraction splits at white space, so an empty line gives no words at all, which is how
// the tables express a call without arguments. Quotes have no special meaning: an argument holding
// a space cannot be written this way.
std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> result;
    for (std::string word; in >> word;) result.push_back(word);
    return result;
}
}  // namespace

TEST(RunnerOptions, ReadsCommandsAndOptions) {
    std::string error;
    // The two literals join into one string, so the blank after --mb-options is needed to keep the
    // option and its value separate words. The value holds '=' and ',' and must arrive whole.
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

    // --plugin may stand before the command, and after "--" a word that begins with dashes is a
    // file name rather than an unknown option.
    options = parseArguments(words("--plugin lib/x.so import --summary -- --odd.plmxml"), error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->pluginPath, "lib/x.so");
    EXPECT_EQ(options->output, RunnerOptions::Output::Summary);
    EXPECT_EQ(options->files, std::vector<std::string>{"--odd.plmxml"});
    // The line parsed before this one set both of these options. Here they must be back at their
    // defaults, so nothing carries over from one parse to the next.
    EXPECT_TRUE(options->importReferencedFiles);
    EXPECT_FALSE(options->mbOptions);

    // Zero means that no --threads was given. It cannot be confused with a count, since "--threads
    // 0" is refused below.
    EXPECT_EQ(options->threads, 0u);

    options = parseArguments(words("entries --json --threads 8 car.plmxml"), error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->command, RunnerOptions::Command::Entries);
    EXPECT_EQ(options->threads, 8u);

    options = parseArguments(words("dialog"), error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->command, RunnerOptions::Command::Dialog);
    EXPECT_EQ(options->output, RunnerOptions::Output::Tree);

    // Help is answered although import has no file here, which without --help is a usage error.
    options = parseArguments(words("import --help"), error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->command, RunnerOptions::Command::Help);
}

TEST(RunnerOptions, RefusesUsageErrors) {
    const char* const cases[] = {
        "",                                  // no command
        "convert a.plmxml",                  // unknown command
        "import",                            // no file
        "import --jsn a.plmxml",             // unknown option
        "import --json --summary a.plmxml",  // two outputs
        "import a.plmxml --mb-options",      // option without its value
        "import a.plmxml --plugin",
        "dialog a.plmxml",  // the dialog asks for the files
        "entries",          // entries takes exactly one file
        "entries a.plmxml b.plmxml",
        "entries --summary a.plmxml",
        "import --threads 0 a.plmxml",  // a count from 1 to 1024
        "import --threads 1025 a.plmxml",
        "import --threads -2 a.plmxml",
        "import --threads 4x a.plmxml",
        "import a.plmxml --threads",
    };
    for (const char* line : cases) {
        SCOPED_TRACE(line);
        // Declared inside the loop, so a message left by the row before cannot satisfy the check
        // on this one.
        std::string error;
        EXPECT_FALSE(parseArguments(words(line), error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(RunnerOptions, ReadsPictureAndGltfOptions) {
    std::string error;
    auto options = parseArguments(words("render --size 320x200 --view left --no-referenced-files --png o.png a.plmxml"),
                                  error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->command, RunnerOptions::Command::Render);
    EXPECT_EQ(options->pngPath, "o.png");
    EXPECT_EQ(options->width, 320);
    EXPECT_EQ(options->height, 200);
    EXPECT_EQ(options->view, PlmxmlHost::ViewSide::Left);
    EXPECT_FALSE(options->importReferencedFiles);

    // Without --size and --view the picture is 1024 by 768, seen from the Iso side.
    options = parseArguments(words("render --png o.png a.plmxml"), error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->width, 1024);
    EXPECT_EQ(options->height, 768);
    EXPECT_EQ(options->view, PlmxmlHost::ViewSide::Iso);

    // The ending is accepted in capitals, and the path keeps its spelling, as it must where file
    // names are case-sensitive.
    options = parseArguments(words("export --uber-materials --gltf OUT.GLB a.plmxml"), error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->command, RunnerOptions::Command::Export);
    EXPECT_EQ(options->gltfPath, "OUT.GLB");
    EXPECT_TRUE(options->uberMaterials);

    // One export may write both kinds of file, each to its own path.
    options = parseArguments(words("export --html Share.HTML --gltf o.glb a.plmxml"), error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->htmlPath, "Share.HTML");
    EXPECT_EQ(options->gltfPath, "o.glb");

    // With a folder for the outputs, several input files are allowed and --format chooses what is
    // written for them.
    options = parseArguments(words("export -o pages --format html a.plmxml b.jt"), error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->outputDir, "pages");
    EXPECT_EQ(options->outputFormat, "html");

    // Most rows are an accepted line with one thing wrong. The --size rows try a zero, a width too
    // large, a missing height, a negative width and a third number.
    const char* const refused[] = {
        "render a.plmxml",                          // no picture named
        "render --png o.png",                       // no file
        "render --png o.png a.plmxml b.plmxml",     // one file only
        "render --png o.png --size 0x10 a.plmxml",  // sizes from 1
        "render --png o.png --size 100000x10 a.plmxml",
        "render --png o.png --size 10x a.plmxml",
        "render --png o.png --size -5x10 a.plmxml",
        "render --png o.png --size 10x10x10 a.plmxml",
        "render --png o.png --view diagonal a.plmxml",
        "render --png o.png --json a.plmxml",
        "render --png o.png --gltf o.glb a.plmxml",  // export's option
        "export a.plmxml",                           // no glTF named
        "export --gltf o.obj a.plmxml",              // neither .glb nor .gltf
        "export --gltf o.glb --view top a.plmxml",   // render's option
        "export --gltf o.glb --summary a.plmxml",
        "export --html o.pdf a.plmxml",              // neither .html nor .htm
        "render --png o.png --html o.html a.plmxml",  // export's option
        "import --png o.png a.plmxml",
    };
    for (const char* line : refused) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(parseArguments(words(line), error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(RunnerOptions, ReadsInfoOutputFoldersStrictAndVersion) {
    std::string error;
    // A folder is kept in `files` just as it was typed, slash included, beside the plain files.
    auto options = parseArguments(words("info --json --strict --no-referenced-files a.plmxml parts/"), error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->command, RunnerOptions::Command::Info);
    EXPECT_EQ(options->output, RunnerOptions::Output::Json);
    EXPECT_TRUE(options->strict);
    EXPECT_EQ(options->files, (std::vector<std::string>{"a.plmxml", "parts/"}));

    options = parseArguments(words("export --strict --threads 2 -o out a.plmxml b.jt c.wrl"), error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->outputDir, "out");
    EXPECT_EQ(options->files.size(), 3u);
    EXPECT_EQ(options->threads, 2u);

    // --output is the long form of -o, and a folder takes the place of --png for render.
    options = parseArguments(words("render --output pictures --view top exports"), error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->outputDir, "pictures");

    // --version needs neither a command nor a file, yet accepts an option before it.
    options = parseArguments(words("--plugin x.so --version"), error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->command, RunnerOptions::Command::Version);

    // The help of the command named before or after --help, else the overview.
    struct HelpCase {
        const char* line;
        RunnerOptions::Command topic;
    };
    // With no command named, the topic is Help itself, which stands for the overview. In
    // "--threads 2 -h export" the 2 belongs to --threads and must not be taken for the command.
    const HelpCase helps[] = {{"--help", RunnerOptions::Command::Help},
                              {"render --help", RunnerOptions::Command::Render},
                              {"--help info", RunnerOptions::Command::Info},
                              {"--threads 2 -h export", RunnerOptions::Command::Export},
                              {"help import", RunnerOptions::Command::Import}};
    for (const HelpCase& c : helps) {
        SCOPED_TRACE(c.line);
        options = parseArguments(words(c.line), error);
        ASSERT_TRUE(options) << error;
        // The command stays Help while the topic names the other command, so "render --help" can
        // never start a render.
        EXPECT_EQ(options->command, RunnerOptions::Command::Help);
        EXPECT_EQ(options->helpTopic, c.topic);
    }

    // Several rows join options that are valid apart: "-o out" and "--gltf o.glb" each say where
    // an export goes, so only one may be given.
    const char* const refused[] = {
        "info",                                    // no file
        "info --summary a.plmxml",                 // info prints no scene
        "entries --strict a.plmxml",               // --strict belongs to the commands that import
        "dialog --strict",
        "import -o out a.plmxml",                  // -o belongs to render and export
        "render -o out --png o.png a.plmxml",      // one or the other
        "export -o out --gltf o.glb a.plmxml",
        "export --gltf o.glb a.plmxml b.plmxml",   // several files need a folder
        "export -o out --html o.html a.plmxml",
        "export --format html --gltf o.glb a.plmxml",  // a format only for a folder's outputs
        "export -o out --format png a.plmxml",
        "render -o out --format html a.plmxml",
        "render a.plmxml -o",
        "--version a.plmxml",
        "render --png --help",                     // a picture named --help, and no file
        "import --bogus --help",                   // an unknown option before --help
    };
    for (const char* line : refused) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(parseArguments(words(line), error));
        EXPECT_FALSE(error.empty());
    }
}

// The words are passed again because a refused line leaves no options to take the command from.
// Options and their values have to be stepped over to find it, and without a known command the
// general help is named.
TEST(RunnerOptions, UsageErrorLinePointsAtTheCommandsHelp) {
    struct Case {
        const char* line;
        const char* help;
    };
    const Case cases[] = {
        {"", "plmxml-host --help"},
        {"frobnicate a", "plmxml-host --help"},
        {"--plugin import export", "plmxml-host export --help"},  // "import" is the plug-in's path
        {"--json render a", "plmxml-host render --help"},
        {"info -- export", "plmxml-host info --help"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The whole line is compared, from the program's name to the newline at its end.
        EXPECT_EQ(PlmxmlHost::usageErrorLine(words(c.line), "oops"),
                  std::string("plmxml-host: oops (see '") + c.help + "')\n");
    }
}

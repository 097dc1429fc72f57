// The host runner run as a program on fixture files: its JSON dump against expected files, its
// exit status and log lines for files that fail, its usage errors and its entry listing.
#include "RunnerProcess.h"
#include "tests/FolderListing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sys/stat.h>
#include <string>
#include <vector>

namespace {

// Runs the host program through runHost with a folder and an argument string, then checks the exit
// status, standard output and standard error it returns. Large JSON dumps go through expectGolden
// to files kept in the data folder, while shorter output is matched in place, as a whole, by its
// beginning or by single lines. The tests agree on the exit status: 0 for success, 1 when a file,
// plug-in or display fails, 2 for wrong usage. Tests that need special input write it to
// PLMXML_ACTUAL_DIR first, the folder that also receives mismatching output. Where standard error
// must match exactly or be empty, it passes through withoutSuppressions first, so that sanitizer
// builds give the same result.
const std::string dataDir = PLMXML_TEST_DATA;

/// Compares the runner's output with `<dataDir>/<expectedName>`. On a mismatch the actual output is
/// written beside the test program and both paths are printed; with UPDATE_GOLDEN=1 the expected
/// file is rewritten instead (review the diff before committing it).
void expectGolden(const RunnerResult& result, const std::string& expectedName) {
    const std::string expectedPath = dataDir + "/" + expectedName;
    const char* update = std::getenv("UPDATE_GOLDEN");
    // Only the exact value "1" rewrites; with "0", an empty value or none set, the comparison runs
    // as usual.
    if (update && std::string(update) == "1") {
        writeFile(expectedPath, result.out);
        // Nothing is compared in this mode, so a run that updates the files says nothing about
        // whether the output was right.
        return;
    }
    const std::string expected = readFile(expectedPath);
    // An expected file that exists but is empty counts as missing too. The assertion leaves only
    // this helper, so the calling test goes on with its next statement.
    ASSERT_FALSE(expected.empty()) << "no expected file " << expectedPath;
    if (result.out == expected) return;
    // The suffix is added to the whole name: a mismatch for shared.json is written to
    // shared.json.actual.
    const std::string actualPath = std::string(PLMXML_ACTUAL_DIR) + "/" + expectedName + ".actual";
    writeFile(actualPath, result.out);
    // This failure is not fatal, so a caller looping over several cases still runs the remaining
    // ones.
    ADD_FAILURE() << "output differs from the expected file\n  expected: " << expectedPath
                  << "\n  actual:   " << actualPath << "\n  stderr:\n"
                  << result.err;
}

/// The fixture files directly in the data folder, without their ".plmxml".

}  // namespace

// The parameter is a fixture's name without its extension, from which the test builds both the
// input and the expected name.
class GoldenImport : public testing::TestWithParam<std::string> {};

// For the parameter "shared" this imports shared.plmxml and compares with shared.json. The runner
// is given the bare file name relative to the data folder, so the dump names the file the same way
// on every machine.
TEST_P(GoldenImport, JsonDumpMatchesExpectedFile) {
    const RunnerResult result = runHost(dataDir, "import --json " + GetParam() + ".plmxml");
    EXPECT_EQ(result.status, 0) << result.err;
    expectGolden(result, GetParam() + ".json");
}

// The cases come from a listing of the folder, so a new .plmxml fixture is tested without a change
// here but needs its .json beside it. Google Test accepts only letters, digits and underscores in
// the generated names and requires them to be unique, hence the conversion.
INSTANTIATE_TEST_SUITE_P(Fixtures, GoldenImport, testing::ValuesIn(caseNamesIn(dataDir, ".plmxml")),
                         [](const testing::TestParamInfo<std::string>& info) { return alphanumeric(info.param); });

TEST(HostRunner, HostOptionsReachTheImport) {
    struct Case {
        const char* arguments;
        const char* expected;
    };
    // These inputs need expected files of their own, because the plain names shared.json and
    // override.json belong to the run without options in GoldenImport.
    const Case cases[] = {
        // ExtReference nodes carry the path but no file is read
        {"import --json --no-referenced-files shared.plmxml", "shared.no-referenced-files.json"},
        // the materials of the loaded geometry and of the holders become the host's own kind
        {"import --json --uber-materials override.plmxml", "override.uber-materials.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const RunnerResult result = runHost(dataDir, c.arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        expectGolden(result, c.expected);
    }
}

/// Standard error without the leak checker's closing list of suppressions (sanitizer builds).
std::string withoutSuppressions(const std::string& err) {
    // The report comes last, so everything from its dashed line onwards is cut off. Text without a
    // report is returned unchanged.
    const std::size_t report = err.find("-----------------------------------------------------\nSuppressions used:");
    return report == std::string::npos ? err : err.substr(0, report);
}

TEST(HostRunner, FilesThatFailAreLoggedAndExitOne) {
    // The runner's line says what the file is, as the plug-in's second log line says it.
    struct Case {
        std::string file;
        std::string is;  // what the runner's reason begins with
    };
    std::vector<Case> cases = {{"missing.plmxml", "no such file"}};
    // The folder carries the .plmxml ending so that it is not turned down for its name and the
    // import gets as far as trying to open it.
    const std::string folder = std::string(PLMXML_ACTUAL_DIR) + "/folder.plmxml";
    ::mkdir(folder.c_str(), 0755);
    cases.push_back({folder, "a directory"});
    // Every file of the folder of bad input: adding a file adds a case, which must say what it is.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"doctype-internal-subset.plmxml", "XML without a root element"},
        {"empty.plmxml", "an empty file"},
        {"malformed.plmxml", "not XML: "},
        {"not-xml.plmxml", "not XML: "},
        {"truncated.plmxml", "not XML: "},
        {"unclosed-comment.plmxml", "XML without a root element"},
        {"wrong-root.plmxml", "XML whose root is 'plmxml', not PLMXML"},
    };
    for (const std::string& name : filesIn(PLMXML_BAD_INPUT, ".plmxml")) {
        const auto known = std::find_if(bad.begin(), bad.end(), [&](const auto& b) { return b.first == name; });
        // A file missing from the table fails here but is still run: its empty text is a beginning
        // of any reason, so the checks on the log and the JSON below still apply to it.
        EXPECT_NE(known, bad.end()) << "say what " << name << " is";
        cases.push_back({std::string(PLMXML_BAD_INPUT) + "/" + name, known == bad.end() ? "" : known->second});
    }
    // The missing file and the folder are already two cases, so more than two proves that the bad
    // input folder contributed at least one.
    ASSERT_GT(cases.size(), 2u) << "no bad input in " << PLMXML_BAD_INPUT;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const RunnerResult result = runHost(dataDir, "import --json '" + c.file + "'");
        const std::string logLine = "Couldn't open '" + c.file + "'!";
        const std::string runnerLine = "plmxml-host: cannot import '" + c.file + "': ";
        const std::string err = withoutSuppressions(result.err);
        EXPECT_EQ(result.status, 1);
        // rfind with position 0 gives 0 only if the text begins with the pattern. This has to be
        // fatal, because the lines below cut the reason out at a position that exists only when
        // the beginning matched.
        ASSERT_EQ(err.rfind(logLine + "\n'" + c.file + "': " + c.is, 0), 0u) << err;
        // the log's reason and the runner's are the same words
        const std::size_t reason = logLine.size() + 5 + c.file.size();
        const std::string why = err.substr(reason, err.find('\n', reason) - reason);
        // Comparing the whole text also proves that nothing else was written. For missing.plmxml
        // that is the "Couldn't open" line, the quoted name with its reason, and the runner's line
        // ending in the same reason.
        EXPECT_EQ(err, logLine + "\n'" + c.file + "': " + why + "\n" + runnerLine + why + "\n");
        // A failed import still produces a complete JSON document, with a null root, the two log
        // lines and no notification. The name and the reason are inserted as they are, so this
        // text fits only values that need no JSON escaping.
        EXPECT_EQ(result.out, "{\n"
                              "  \"version\": \"11.1\",\n"
                              "  \"imports\": [\n"
                              "    {\n"
                              "      \"file\": \"" +
                                  c.file +
                                  "\",\n"
                                  "      \"root\": null\n"
                                  "    }\n"
                                  "  ],\n"
                                  "  \"log\": [\n"
                                  "    \"" +
                                  logLine + "\",\n    \"'" + c.file + "': " + why +
                                  "\"\n"
                                  "  ],\n"
                                  "  \"notifications\": 0\n"
                                  "}\n");
    }
    ::rmdir(folder.c_str());
}

TEST(HostRunner, FilesThatNoModuleTakesAreSaidWhatTheyAre) {
    // An .xml file is taken only when it opens a PLMXML root; the runner reads the others itself.
    const std::string otherRoot = std::string(PLMXML_ACTUAL_DIR) + "/other-root.xml";
    // Well-formed XML with a different root, so the reason must name the root that was found.
    writeFile(otherRoot, "<?xml version=\"1.0\"?>\n<svg/>\n");
    const std::string empty = std::string(PLMXML_ACTUAL_DIR) + "/empty.xml";
    writeFile(empty, "");
    const std::string unclosed = std::string(PLMXML_ACTUAL_DIR) + "/unclosed.xml";
    // The comment is never closed, so it swallows the PLMXML element after it and no root element
    // is left to find.
    writeFile(unclosed, "<?xml version=\"1.0\"?>\n<!-- a comment\n<PLMXML/>");
    struct Case {
        std::string file;
        std::string why;
    };
    const Case cases[] = {
        {"geometry", "a directory"},
        {"missing.wrl", "no such file"},
        {otherRoot, "XML whose root is 'svg', not PLMXML"},
        {empty, "an empty file"},
        {unclosed, "XML without a root element"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const RunnerResult result = runHost(dataDir, "import --json '" + c.file + "'");
        EXPECT_EQ(result.status, 1);
        // Unlike the files in the test above, these produce no "Couldn't open" lines: the runner's
        // single line is all of standard error.
        EXPECT_EQ(withoutSuppressions(result.err), "plmxml-host: cannot import '" + c.file + "': " + c.why + "\n");
        EXPECT_NE(result.out.find("\"log\": [],\n"), std::string::npos) << result.out;
    }
    for (const std::string& file : {otherRoot, empty, unclosed}) std::remove(file.c_str());
}

TEST(HostRunner, FileThatNoModuleTakesIsReportedByTheRunner) {
    // The import request is answered for PLM XML files only; the host log stays empty.
    const RunnerResult result = runHost(dataDir, "import --json shared.json");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(withoutSuppressions(result.err), "plmxml-host: cannot import 'shared.json': not named .plmxml or .xml\n");
    EXPECT_NE(result.out.find("\"root\": null"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\"log\": [],\n  \"notifications\": 0\n}"), std::string::npos) << result.out;
}

TEST(HostRunner, MissingAndUnreadableGeometryIsCountedOncePerFile) {
    const RunnerResult result = runHost(dataDir, "import --summary missing-geometry.plmxml");
    // Geometry that is missing or unreadable is counted in the summary but does not make the
    // import fail.
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("\ngeometry files read: 1 (1 could not be read, 1 missing)\n"), std::string::npos)
        << result.out;
    // Without referenced files nothing is looked for, so nothing is missing.
    const RunnerResult off = runHost(dataDir, "import --summary --no-referenced-files missing-geometry.plmxml");
    // The line break straight after the 0 rules out the bracketed counts seen in the first run.
    EXPECT_NE(off.out.find("\ngeometry files read: 0\n"), std::string::npos) << off.out;
    EXPECT_TRUE(withoutSuppressions(off.err).empty()) << off.err;
}

TEST(HostRunner, QtSaysNothingAboutTheRuntimeDirectory) {
    const std::string badDirectory = std::string(PLMXML_ACTUAL_DIR) + "/runtime-0755";
    ::mkdir(badDirectory.c_str(), 0755);
    ::chmod(badDirectory.c_str(), 0755);
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // The value is copied because later setenv and unsetenv calls may invalidate the text getenv
    // points to. After that, the pointer serves only to tell an unset variable from an empty one.
    const std::string savedValue = saved ? saved : "";
    // none set, and one whose permissions Qt finds wrong
    for (const char* value : {static_cast<const char*>(nullptr), badDirectory.c_str()}) {
        SCOPED_TRACE(value ? value : "unset");
        if (value)
            ::setenv("XDG_RUNTIME_DIR", value, 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        const RunnerResult result = runHost(dataDir, "import --summary shared.plmxml");
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(withoutSuppressions(result.err).empty()) << result.err;
    }
    // The variable belongs to this test process and is passed on to the runners it starts, so it
    // is put back for the tests that follow, including the case where it was not set at all.
    if (saved)
        ::setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

TEST(HostRunner, OneFailingFileAmongOthersStillImportsTheRest) {
    // The failing file stands in the middle, so the summary can only reach two imports if the
    // runner carries on after the failure.
    const RunnerResult result = runHost(dataDir, "import --summary shared.plmxml missing.plmxml override.plmxml");
    // One failure decides the exit status even though the other two files were imported.
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("Couldn't open 'missing.plmxml'!"), std::string::npos) << result.err;
    EXPECT_EQ(result.out.rfind("imported 2 of 3 files in ", 0), 0u) << result.out;
    // shared reads its tetrahedron once and copies it twice; override reads its triangle.
    EXPECT_NE(result.out.find("\nnotifications: 2\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\ngeometry files read: 2\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\ncopies made: 2\n"), std::string::npos) << result.out;
}

TEST(HostRunner, TreeShowsOneLinePerNodeWithSharedCoresMarked) {
    const RunnerResult result = runHost(dataDir, "import shared.plmxml");
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string& out = result.out;
    // The search from position 0 ties this to the start of the output: a heading for the file,
    // then the root node, which is named after the file and not indented.
    EXPECT_EQ(out.rfind("== shared.plmxml\nshared.plmxml  Transform3D  file \"shared.plmxml\"\n", 0), 0u) << out;
    // The line breaks at both ends make this match a complete line, including its indentation.
    EXPECT_NE(out.find("\n      A  Transform3D translation (10, 20, -500)  [shared core #1, 2 nodes]\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\n            <unnamed>  ExtReference \"geometry/tetra.wrl\"\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Geometry 4 triangles, 4 vertices,"), std::string::npos) << out;
    EXPECT_NE(out.find("MaterialGroup \"Green\" diffuse (0, 1, 0)"), std::string::npos) << out;
    EXPECT_NE(out.find("\n--\nimported 1 of 1 file in "), std::string::npos) << out;
    EXPECT_NE(out.find("\ncopies made: 2\n"), std::string::npos) << out;
}

TEST(HostRunner, UsageErrorsExitTwoWithOneLineNamingTheHelp) {
    struct Case {
        const char* arguments;
        const char* err;
    };
    // The help named at the end depends on how far the arguments were understood: the general one
    // if the command is absent or unknown, otherwise the command's own. The case with --threads
    // also shows that an option and its value may stand before the command.
    const Case cases[] = {
        {"", "plmxml-host: no command given (see 'plmxml-host --help')\n"},
        {"frobnicate", "plmxml-host: unknown command 'frobnicate' (see 'plmxml-host --help')\n"},
        {"import", "plmxml-host: import needs at least one FILE (see 'plmxml-host import --help')\n"},
        {"import --bogus shared.plmxml", "plmxml-host: unknown option '--bogus' (see 'plmxml-host import --help')\n"},
        {"--threads 2 entries a b", "plmxml-host: entries needs exactly one FILE (see 'plmxml-host entries --help')\n"},
        {"render --size 2x2 a.plmxml",
         "plmxml-host: render needs either --png OUT.png or -o DIR (see 'plmxml-host render --help')\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const RunnerResult result = runHost(dataDir, c.arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_TRUE(result.out.empty());
        EXPECT_EQ(withoutSuppressions(result.err), c.err);
    }
}

TEST(HostRunner, HelpIsTheOverviewOrTheCommandsOwn) {
    const RunnerResult overview = runHost(dataDir, "--help");
    EXPECT_EQ(overview.status, 0);
    EXPECT_EQ(overview.out.rfind("usage: plmxml-host [--plugin PATH] COMMAND", 0), 0u) << overview.out;
    for (const char* command : {"import", "info", "render", "export", "entries", "dialog"}) {
        SCOPED_TRACE(command);
        // The line break and two spaces before the name, with a space after it, match an entry in
        // the overview's command list and not a mention inside other text.
        EXPECT_NE(overview.out.find(std::string("\n  ") + command + " "), std::string::npos);
        // before or after the command, and as the help command's word
        for (const std::string& arguments : {std::string(command) + " --help", "--help " + std::string(command),
                                             "help " + std::string(command)}) {
            const RunnerResult help = runHost(dataDir, arguments);
            EXPECT_EQ(help.status, 0);
            EXPECT_EQ(help.out.rfind(std::string("usage: plmxml-host ") + command + " ", 0), 0u) << help.out;
        }
    }
}

TEST(HostRunner, VersionNamesTheRunnerAndThePlugIn) {
    const RunnerResult result = runHost(dataDir, "--version");
    EXPECT_EQ(result.status, 0) << result.err;
    // The match ends at the opening bracket, so what the plug-in reports inside it is left open.
    EXPECT_EQ(result.out.rfind("plmxml-host 11.1\nplug-in 11.1 (", 0), 0u) << result.out;
    const RunnerResult missing = runHost(dataDir, "--plugin no-such-plugin.so --version");
    EXPECT_EQ(missing.status, 1);
    // The runner prints its own version even if the plug-in cannot be loaded; only the plug-in's
    // line is absent and the exit status becomes 1.
    EXPECT_EQ(missing.out, "plmxml-host 11.1\n");
    EXPECT_NE(missing.err.find("cannot load plug-in 'no-such-plugin.so'"), std::string::npos) << missing.err;
}

TEST(HostRunner, PluginThatCannotBeLoadedIsReported) {
    const RunnerResult result = runHost(dataDir, "--plugin no-such-plugin.so import shared.plmxml");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("cannot load plug-in 'no-such-plugin.so'"), std::string::npos) << result.err;
}

TEST(HostRunner, EntriesListEveryEntryInIdOrder) {
    const RunnerResult result = runHost(dataDir, "entries --json entries.plmxml");
    EXPECT_EQ(result.status, 0) << result.err;
    expectGolden(result, "entries.entries.json");

    const RunnerResult missing = runHost(dataDir, "entries missing.plmxml");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("Couldn't open 'missing.plmxml'!"), std::string::npos) << missing.err;
    // Unlike import --json, which still prints a document for a failed file, entries leaves
    // standard output empty.
    EXPECT_TRUE(missing.out.empty());
}

TEST(HostRunner, EntriesTextShowsEachPlacementAndEscapedUserValues) {
    // A part's own node is the identity: what places it is the instance's transform above it.
    writeFile(std::string(PLMXML_ACTUAL_DIR) + "/listing.plmxml", R"(<?xml version="1.0"?>
<PLMXML>
  <ProductDef id="pd">
    <InstanceGraph id="g" rootRefs="#top">
      <Instance id="top" partRef="#asm"/>
      <Instance id="moved" partRef="#leaf" transformRef="#t_moved"/>
      <Instance id="mirrored" partRef="#leaf" transformRef="#t_mirrored"/>
      <Instance id="sheared" partRef="#leaf" transformRef="#t_sheared"/>
      <Part id="asm" name="Asm" instanceRefs="#moved #mirrored #sheared"/>
      <Part id="leaf" name="Leaf">
        <UserData><UserValue title="Pa&quot;th" value="C:\parts\a &quot;b&quot;&#10;c&#1;"/></UserData>
      </Part>
      <Transform id="t_moved" type="translate">0 0 0.4</Transform>
      <Transform id="t_mirrored" type="general">-1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1</Transform>
      <Transform id="t_sheared" type="general">1 0 0 0  0.5 1 0 0  0 0 1 0  0 0 0 1</Transform>
    </InstanceGraph>
  </ProductDef>
</PLMXML>
)");
    const RunnerResult result = runHost(PLMXML_ACTUAL_DIR, "entries listing.plmxml");
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string identity = "  translation (0, 0, 0)  rotation (axis, angle) (0, 0, 1, 0)  scale (1, 1, 1)";
    const std::string userData = R"(  user data <UserData><UserValue type="string" title="Pa\"th" )"
                                 R"(value="C:\\parts\\a \"b\"\nc\u0001"></UserValue></UserData>)";
    // The file is entry 0, the assembly 1, and the one Leaf part appears three times, once for
    // each instance. The translation 0.4 is shown as 400, a factor of 1000. Mirroring becomes a
    // scale of -1 in x. Shear cannot be written as translation, rotation and scale, so the matrix
    // is printed instead, row by row: the 0.5 that is fifth in the input, which goes by columns,
    // comes out second.
    EXPECT_EQ(result.out,
              "0  \"listing.plmxml\"  Loaded  parent -  children [1]  active" + identity + "\n" +
                  "1  \"Asm\"  Loaded  parent 0  children [2, 3, 4]  active" + identity + "\n" +
                  "2  \"Leaf\"  Loaded  parent 1  children []  active  translation (0, 0, 400)"
                  "  rotation (axis, angle) (0, 0, 1, 0)  scale (1, 1, 1)" + userData + "\n" +
                  "3  \"Leaf\"  Loaded  parent 1  children []  active  translation (0, 0, 0)"
                  "  rotation (axis, angle) (0, 0, 1, 0)  scale (-1, 1, 1)" + userData + "\n" +
                  "4  \"Leaf\"  Loaded  parent 1  children []  active"
                  "  matrix (1, 0.5, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)" + userData + "\n");

    // Rotated placements, and a placement of a solid part's representation.
    const RunnerResult car = runHost(PLMXML_EXAMPLES, "entries car/car.plmxml");
    ASSERT_EQ(car.status, 0) << car.err;
    // Only selected lines of the listing are looked for. The wheel's text stops after "user data
    // ", which leaves its values open, and its angle is pi in radians, a half turn about the z
    // axis.
    for (const char* line :
         {"2  \"Body\"  GeometryLoaded  parent 1  children []  active  translation (0, 0, 400)  rotation (axis, angle) "
          "(0, 0, 1, 0)  scale (1, 1, 1)  user data <UserData><UserValue type=\"string\" title=\"Paint\" "
          "value=\"RAL 5010 \\\"gentian blue\\\"\"></UserValue></UserData>\n",
          "6  \"Wheel\"  GeometryLoaded  parent 3  children []  active  translation (1300, -750, 300)  "
          "rotation (axis, angle) (0, 0, 1, 3.1415927)  scale (1, 1, 1)  user data "})
        EXPECT_NE(car.out.find(line), std::string::npos) << line << "\n" << car.out;
}

TEST(HostRunner, TheDialogWithoutADisplaySaysSoInsteadOfAborting) {
    struct Case {
        const char* environment;
        const char* why;
    };
    // In the third case both variables are unset and the message names WAYLAND_DISPLAY, so the
    // first platform in the list decides. That value is quoted because a shell would end the
    // command at the semicolon.
    const Case cases[] = {
        {"env -u QT_QPA_PLATFORM -u DISPLAY", "(DISPLAY is not set)"},
        {"env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=wayland", "(WAYLAND_DISPLAY is not set)"},
        {"env -u WAYLAND_DISPLAY -u DISPLAY QT_QPA_PLATFORM='wayland;xcb'", "(WAYLAND_DISPLAY is not set)"},
        // Set, but nothing answers there: found only when Qt tries it.
        {"env QT_QPA_PLATFORM=xcb DISPLAY=:65535", "(Qt's platform plugin could not start)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment);
        const RunnerResult result = runHost(dataDir, "dialog", c.environment);
        EXPECT_EQ(result.status, 1);
        // The line is searched for instead of comparing all of standard error, which leaves room
        // for messages Qt writes itself.
        EXPECT_NE(result.err.find(std::string("plmxml-host: no display: the dialog needs one ") + c.why + "\n"),
                  std::string::npos)
            << result.err;
        EXPECT_TRUE(result.out.empty()) << result.out;
    }
}

TEST(HostRunner, BundledExampleImports) {
    const RunnerResult result = runHost(PLMXML_EXAMPLES, "import --summary car/car.plmxml");
    EXPECT_EQ(result.status, 0) << result.err;
    // The exit status would not reveal missing geometry, since an import with missing geometry
    // also ends with 0; the log and the counts below are checked as well.
    EXPECT_EQ(result.err.find("Couldn't open"), std::string::npos) << result.err;
    // Four files are read: body, frame, wheel and seat; the wheel is copied three times, the seat once.
    EXPECT_NE(result.out.find("\ngeometry files read: 4\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\ncopies made: 4\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\nnotifications: 1\n"), std::string::npos) << result.out;
}

TEST(HostRunner, DeepAssemblyPrintsEveryNodeOnOneShortLine) {
    // A chain of 400 sub-assemblies, each placing the next, and a node name with a line break.
    constexpr int levels = 400;
    std::string xml = "<PLMXML><ProductDef id=\"pd\"><InstanceGraph id=\"g\" rootRefs=\"i0\">\n";
    // Instance k places part k, and part k refers to instance k + 1. The last part, p399, has no
    // instanceRefs, which ends the chain. Only part 0 has the line break in its name.
    for (int k = 0; k < levels; ++k) {
        const std::string n = std::to_string(k), next = std::to_string(k + 1);
        xml += "<Instance id=\"i" + n + "\" partRef=\"p" + n + "\"/>";
        xml += "<Part id=\"p" + n + "\" name=\"" + (k == 0 ? std::string("two&#10;lines") : "P" + n) + "\"" +
               (k + 1 < levels ? " instanceRefs=\"i" + next + "\"" : std::string()) + "/>\n";
    }
    xml += "</InstanceGraph></ProductDef></PLMXML>\n";
    const std::string dir = PLMXML_ACTUAL_DIR;
    writeFile(dir + "/deep.plmxml", xml);

    for (const char* arguments : {"import deep.plmxml", "import --json deep.plmxml"}) {
        SCOPED_TRACE(arguments);
        const RunnerResult result = runHost(dir, arguments);
        ASSERT_EQ(result.status, 0) << result.err;
        std::size_t lines = 0, longest = 0, start = 0;
        // Each pass measures one line without its line break; text after the last line break would
        // not be counted.
        for (std::size_t end; (end = result.out.find('\n', start)) != std::string::npos; start = end + 1) {
            ++lines;
            longest = std::max(longest, end - start);
        }
        // The indentation stops growing, so no line is longer than a shallow one.
        EXPECT_LT(longest, 200u);
        // There are 400 parts and the file's own nodes come above them, so output with a line for
        // each node must have more lines than levels.
        EXPECT_GT(lines, std::size_t(levels));
    }
    const RunnerResult tree = runHost(dir, "import deep.plmxml");
    // The name is quoted with its line break escaped, which keeps the node on one line. Its four
    // spaces stand for depth 2, at two spaces a level.
    EXPECT_NE(tree.out.find("\n    \"two\\nlines\"  Transform3D\n"), std::string::npos) << tree.out.substr(0, 400);
    // The first part is at depth 2, so P399 is at 2 + 399 = 401. The indentation stays at 64
    // spaces and the number in brackets gives the depth instead.
    EXPECT_NE(tree.out.find("\n[401] " + std::string(64, ' ') + "P399  Transform3D\n"), std::string::npos);
}

TEST(HostRunner, BundledProductViewExportImportsWithItsEntries) {
    // A ".xml" export: the scene follows its product view, geometry comes through data sets.
    const RunnerResult scene = runHost(PLMXML_EXAMPLES, "import --summary trailer/trailer.xml");
    EXPECT_EQ(scene.status, 0) << scene.err;
    // The frame and the wheel are read, the wheel copied once; nothing else is asked for.
    EXPECT_NE(scene.out.find("\ngeometry files read: 2\n"), std::string::npos) << scene.out;
    EXPECT_NE(scene.out.find("\ncopies made: 1\n"), std::string::npos) << scene.out;
    EXPECT_EQ(scene.err.find("Couldn't open"), std::string::npos) << scene.err;
    const RunnerResult entries = runHost(PLMXML_EXAMPLES, "entries --json trailer/trailer.xml");
    EXPECT_EQ(entries.status, 0) << entries.err;
    // The expected file lies in the test data folder although the input comes from the examples
    // folder, so its name says which example it belongs to.
    expectGolden(entries, "trailer-example.entries.json");
}

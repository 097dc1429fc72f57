// The runner for people who open files: info, a geometry file alone as input, several inputs
// and folders for render and export, warnings counted and --strict.
#include "RunnerProcess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Runs the host program as a child process through runHost, with a working directory and an
// argument string, and compares its exit status, standard output and standard error with expected
// text. The expectations are fragments looked up with contains(), and exists() checks the files a
// run should or should not leave behind. Tests that write make the scratch folder themselves, so
// each can run alone, but they share it and its contents stay there from run to run. Tests that
// need JT samples or script(1) skip themselves when these are not there.
const std::string dataDir = PLMXML_TEST_DATA;
const std::string scratch = std::string(PLMXML_ACTUAL_DIR) + "/RunnerInputsTest";

// True for a folder as well as a file, and false for whatever reason stat fails, a missing parent
// folder included.
bool exists(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

// A plain substring search, so the expected texts carry their own line breaks: without the closing
// one, "warnings: 2" would also be found in "warnings: 21".
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST(RunnerInputs, InfoSaysWhatTheFileIsAndHolds) {
    const RunnerResult car = runHost(PLMXML_EXAMPLES, "info car/car.plmxml trailer/trailer.xml");
    ASSERT_EQ(car.status, 0) << car.err;
    // The box's size is max minus min on each axis: 2000 - (-2000) = 4000, 850 - (-850) = 1700,
    // 1400 - (-50) = 1450. Moving or resizing anything at the edge of the example car changes this
    // line.
    for (const char* line : {
             "== car/car.plmxml\nfile: PLM XML, schema version 6; the structure follows its instance graph\n",
             "\ndocument: 10 instances, 6 parts, 1 occurrence, 4 representations\n",
             "\ngeometry files: 4 distinct, 4 read, 0 missing, 0 refused\n  by format: WRL 4\n",
             "\nbounding box (mm): min (-2000, -850, -50), max (2000, 850, 1400), size (4000, 1700, 1450)\n",
             // the wheel is placed four times, the seat twice: copies share their triangles
             "\ntriangles: 128 placed, 56 distinct\n",
             "\n== trailer/trailer.xml\nfile: PLM XML, schema version 6; the structure follows its product view\n",
         }) {
        EXPECT_TRUE(contains(car.out, line)) << line << "\nin:\n" << car.out;
    }
    // Two inputs without losses leave standard error empty, so even a harmless note added to the
    // log fails here.
    EXPECT_TRUE(car.err.empty()) << car.err;

    // The structure's part only: the files are named, none is looked for.
    const RunnerResult off = runHost(PLMXML_EXAMPLES, "info --json --no-referenced-files car/car.plmxml");
    ASSERT_EQ(off.status, 0) << off.err;
    // The distinct count comes from the names in the document and stays 4, while nothing is read.
    // The fragment spans several JSON lines, so key order and indentation are part of what is
    // checked.
    EXPECT_TRUE(contains(off.out, "\"distinct\": 4,\n        \"lookedUp\": false,\n        \"read\": 0,"))
        << off.out;
    EXPECT_TRUE(contains(off.out, "\"boundingBox\": null,")) << off.out;
}

TEST(RunnerInputs, InfoNamesWhatIsMissingAndRefusedAndCountsWarnings) {
    const RunnerResult result = runHost(dataDir, "info missing-geometry.plmxml");
    // Lost geometry alone does not fail info: one file of three is missing and one refused, and
    // the status is still 0 without --strict.
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(contains(result.out, "\ngeometry files: 3 distinct, 1 read, 1 missing, 1 refused\n"
                                     "  by format: WRL 3\n"
                                     "  missing: \"geometry/nothing.wrl\"\n"
                                     "  refused: \"geometry/unreadable.wrl\"\n"))
        << result.out;
    EXPECT_TRUE(contains(result.out, "\nwarnings: 2\n")) << result.out;
    // The host log's lines are written as the import logs them.
    EXPECT_TRUE(contains(result.err, "'geometry/nothing.wrl' named in 'missing-geometry.plmxml' is not loaded"))
        << result.err;
}

TEST(RunnerInputs, InfoTellsTheJtVersionOfEachFile) {
    const std::string versions = std::string(PLMXML_JT_DATA_DIR) + "/versions";
    if (!exists(versions)) GTEST_SKIP() << "no JT files in " << versions;
    const RunnerResult result = runHost(versions, "info --json example_block_jt8.1.jt example_block_jt10.3.jt");
    ASSERT_EQ(result.status, 0) << result.err;
    // Each input has a version table of its own: one shared table would list 8.1 and 10.3 together
    // and match neither fragment.
    EXPECT_TRUE(contains(result.out, "\"jtVersions\": {\n          \"8.1\": 1\n        }")) << result.out;
    EXPECT_TRUE(contains(result.out, "\"jtVersions\": {\n          \"10.3\": 1\n        }")) << result.out;
    EXPECT_TRUE(contains(result.out, "\"kind\": \"JT\",\n      \"schemaVersion\": null,\n      \"source\": \"geometry file\""))
        << result.out;
}

TEST(RunnerInputs, AGeometryFileAloneImportsAsTheOneRepresentationOfOnePart) {
    const RunnerResult result = runHost(dataDir, "import --json geometry/tetra.wrl");
    ASSERT_EQ(result.status, 0) << result.err;
    // Named after the file, with its own path: nothing of the document made for it shows.
    EXPECT_TRUE(contains(result.out, "\"root\": {\n        \"name\": \"tetra.wrl\",\n        \"active\": true,\n"
                                     "        \"fileInfo\": \"geometry/tetra.wrl\","))
        << result.out;
    EXPECT_TRUE(contains(result.out, "\"name\": \"tetra\",")) << result.out;
    EXPECT_TRUE(contains(result.out, "\"filePath\": \"geometry/tetra.wrl\"")) << result.out;
    EXPECT_TRUE(contains(result.out, "\"triangles\": 4,")) << result.out;
    // The closing hyphen matters: the runner's own messages start with "plmxml-host:", which this
    // search must not take for the name of the made document.
    EXPECT_FALSE(contains(result.out, "plmxml-host-")) << result.out;

    // A file the loader refuses is named by its own path in the log.
    const RunnerResult refused = runHost(dataDir, "import --summary geometry/unreadable.wrl");
    // A geometry file that exists but is refused still counts as imported, with status 0; an input
    // that does not exist, as at the end of this test, gives status 1.
    EXPECT_EQ(refused.status, 0);
    EXPECT_TRUE(contains(refused.err, "cannot load 'geometry/unreadable.wrl'")) << refused.err;
    EXPECT_FALSE(contains(refused.err, "plmxml-host-")) << refused.err;
    EXPECT_TRUE(contains(refused.out, "\ngeometry files read: 0 (1 could not be read)\n")) << refused.out;

    // A name with the characters that XML escapes.
    ::mkdir(scratch.c_str(), 0755);
    writeFile(scratch + "/R&D <\"1\">.wrl", readFile(dataDir + "/geometry/tetra.wrl"));
    // The single quotes keep the shell from acting on &, < and > in the name.
    const RunnerResult odd = runHost(scratch, "import 'R&D <\"1\">.wrl'");
    EXPECT_EQ(odd.status, 0) << odd.err;
    EXPECT_TRUE(contains(odd.out, "\n    R&D <\"1\">  Transform3D\n")) << odd.out;
    // The tree prints a reference between quotes and puts a backslash before the quotes inside it,
    // whereas the node's name in the line checked above is printed as it is.
    EXPECT_TRUE(contains(odd.out, "ExtReference \"R&D <\\\"1\\\">.wrl\"\n")) << odd.out;

    const RunnerResult missing = runHost(dataDir, "import --summary geometry/nothing.jt");
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(contains(missing.err, "plmxml-host: cannot import 'geometry/nothing.jt': no such file\n")) << missing.err;
}

TEST(RunnerInputs, AJtAssemblyAloneFindsThePartFilesItNamesBesideIt) {
    const std::string engine = std::string(PLMXML_JT_DATA_DIR) + "/engine";
    // Looks for the assembly itself and not just its folder, so a partial set of samples skips
    // too.
    if (!exists(engine + "/2_Cylinder_Engine.jt")) GTEST_SKIP() << "no JT engine in " << engine;
    // The assembly's partitions name 29 part files in a folder beside it.
    const RunnerResult result = runHost(engine, "info --strict 2_Cylinder_Engine.jt");
    // With --strict, status 0 also says that no part file was missing or refused; without it a
    // lost part would show only in the triangle counts.
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(contains(result.out, "\ntriangles: 110342 placed, 65317 distinct\n")) << result.out;
    EXPECT_TRUE(contains(result.out, "\nwarnings: 0\n")) << result.out;
}

TEST(RunnerInputs, StrictFailsOnLostGeometryAndWarnings) {
    ::mkdir(scratch.c_str(), 0755);
    struct Case {
        std::string arguments;
        int status;
    };
    // The same input with and without --strict shows that the option alone changes the status, and
    // shared.plmxml shows that it leaves a clean input at 0.
    const Case cases[] = {
        {"import --summary missing-geometry.plmxml", 0},
        {"import --summary --strict missing-geometry.plmxml", 1},
        {"import --summary --strict shared.plmxml", 0},
        {"info --strict missing-geometry.plmxml", 1},
        {"info --strict shared.plmxml", 0},
        {"export --strict -o '" + scratch + "' missing-geometry.plmxml", 1},
        {"render --strict --size 8x8 -o '" + scratch + "' missing-geometry.plmxml", 1},
        {"import --strict --summary geometry/unreadable.wrl", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const RunnerResult result = runHost(dataDir, c.arguments);
        EXPECT_EQ(result.status, c.status) << result.err;
        // The line ending in (--strict) must appear exactly when status 1 is expected, so a run
        // that fails for another reason does not pass as a strict failure.
        EXPECT_EQ(contains(result.err, "(--strict)\n"), c.status == 1) << result.err;
    }
    const RunnerResult strict = runHost(dataDir, "import --summary --strict missing-geometry.plmxml");
    EXPECT_TRUE(contains(strict.out, "\nwarnings: 2\n")) << strict.out;
    EXPECT_TRUE(contains(strict.err, "plmxml-host: 1 geometry file missing, 1 geometry file refused, 2 warnings (--strict)\n"))
        << strict.err;
    // The lines of a file that does not import are its errors, not warnings.
    const RunnerResult failed = runHost(dataDir, "import --summary --strict missing.plmxml shared.plmxml");
    // Status 1 comes from missing.plmxml alone; shared.plmxml after it is clean, so the total
    // stays at 0 warnings and no strict line is written.
    EXPECT_EQ(failed.status, 1);
    EXPECT_TRUE(contains(failed.out, "\nwarnings: 0\n")) << failed.out;
    EXPECT_FALSE(contains(failed.err, "(--strict)")) << failed.err;
}

TEST(RunnerInputs, SummaryLeavesTheNotesOutOfTheLog) {
    // A geometry file outside the document's folder is read all the same and named in a note.
    ::mkdir(scratch.c_str(), 0755);
    const std::string document = scratch + "/outside.plmxml";
    // The smallest chain that reaches a geometry file: the graph's root is an instance, its part
    // has one representation, and that one's location lies in the data folder, not beside the
    // document in scratch.
    writeFile(document, "<PLMXML><ProductDef id=\"pd\"><InstanceGraph id=\"g\" rootRefs=\"#i\">"
                        "<Instance id=\"i\" partRef=\"#p\"/><Part id=\"p\" name=\"P\">"
                        "<Representation id=\"r\" format=\"WRL\" location=\"" +
                            dataDir + "/geometry/tetra.wrl\"/></Part></InstanceGraph></ProductDef></PLMXML>");
    const RunnerResult tree = runHost(scratch, "import outside.plmxml");
    ASSERT_EQ(tree.status, 0) << tree.err;
    EXPECT_TRUE(contains(tree.err, "is read from outside the document's folder")) << tree.err;
    const RunnerResult summary = runHost(scratch, "import --summary --strict outside.plmxml");
    EXPECT_EQ(summary.status, 0) << summary.err;
    // The document's own name contains "outside" too, so a log line that merely names the document
    // would also fail this.
    EXPECT_FALSE(contains(summary.err, "outside")) << summary.err;
    EXPECT_TRUE(contains(summary.out, "\nwarnings: 0\n")) << summary.out;
}

TEST(RunnerInputs, RenderAndExportGoOnAfterAFailedFileAndReportEach) {
    const std::string out = scratch + "/many";
    ::mkdir(scratch.c_str(), 0755);
    // Results of an earlier run go first, or the existence checks below could pass on old files.
    // The output folder itself is not made here: on a first run the runner has to create it.
    for (const char* name : {"shared.glb", "override.glb", "tetra.glb", "missing.glb"}) std::remove((out + "/" + name).c_str());
    const RunnerResult result =
        runHost(dataDir, "export -o '" + out + "' shared.plmxml missing.plmxml override.plmxml geometry/tetra.wrl");
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(contains(result.err, "plmxml-host: cannot import 'missing.plmxml': no such file\n")) << result.err;
    EXPECT_TRUE(contains(result.out, "exported shared.plmxml: ")) << result.out;
    EXPECT_TRUE(contains(result.out, " -> " + out + "/tetra.glb\n")) << result.out;
    // The missing input is second of four, so the two exports after it prove that the run went on.
    EXPECT_TRUE(contains(result.out, "\nexported 3 of 4 files\n")) << result.out;
    EXPECT_TRUE(exists(out + "/shared.glb") && exists(out + "/override.glb") && exists(out + "/tetra.glb"));
    EXPECT_FALSE(exists(out + "/missing.glb"));
    // Not a terminal: no progress line.
    EXPECT_FALSE(contains(result.err, "\r")) << result.err;

    // A folder stands for the inputs in it, one picture each.
    const std::string pictures = scratch + "/pictures";
    const RunnerResult folder = runHost(dataDir, "render --size 16x12 -o '" + pictures + "' geometry");
    // The loader refuses unreadable.wrl, whose picture says there is nothing to draw.
    EXPECT_EQ(folder.status, 1) << folder.err;
    // The counts cover every input directly in the geometry folder, so adding a sample there
    // changes them.
    EXPECT_TRUE(contains(folder.out, "\nrendered 2 of 3 files\n")) << folder.out;
    EXPECT_TRUE(exists(pictures + "/tetra.png") && exists(pictures + "/triangle.png")) << folder.out;
}

TEST(RunnerInputs, OnATerminalAProgressLineShowsTheFileBeingRead) {
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1) to lend a terminal";
    ::mkdir(scratch.c_str(), 0755);
    const std::string typescript = scratch + "/typescript";
    // This run goes through script(1) and not runHost, so the plugin option has to be put on the
    // command line here.
    std::string plugin;
#ifdef PLMXML_PLUGIN
    plugin = std::string(" --plugin ") + PLMXML_PLUGIN;
#endif
    // The command after -c already stands in single quotes, so the paths inside it are bare and
    // must hold no spaces or quotes. With -e script returns the runner's status, which the
    // assertion below relies on; what the terminal showed is read from the typescript file.
    const std::string command = "cd '" + dataDir + "' && script -qec '" + PLMXML_HOST_RUNNER + plugin + " export -o " +
                                scratch + "/tty shared.plmxml override.plmxml' '" + typescript + "' </dev/null >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string screen = readFile(typescript);
    // Each line is taken away again before the file's own line is written.
    EXPECT_TRUE(contains(screen, "\r\033[K[0/2] reading shared.plmxml\r\033[Kexported shared.plmxml: ")) << screen;
    // The number in brackets counts files already done, not the one in hand: 0 of 2 while the
    // first is read, 1 of 2 while the second is. The sequence around it returns to the line's
    // start and erases to its end.
    EXPECT_TRUE(contains(screen, "\r\033[K[1/2] reading override.plmxml\r\033[Kexported override.plmxml: ")) << screen;
}

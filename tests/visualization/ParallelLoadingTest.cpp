// JT files read ahead on worker threads: an import builds the same scene, entries and log with one
// thread and with many, whatever the bound on waiting models and the budget, and reads each file once.
#include "tests/jt/JtTestFiles.h"
#include "tests/tools/RunnerProcess.h"
#include "tests/visualization/BuilderSupport.h"

#include "platform/host/ExtReference.h"
#include "platform/host/znFastGeometryLoader.h"
#include "platform/host/znImportOptions.h"
#include "platform/host/znLog.h"
#include "platform/osg/Geometry.h"

#include <map>
#include <sstream>
#include <vector>

namespace BuilderTests {
namespace {

using namespace jt::test;

/// A part of one shape, moved `offset` millimetres along x, so that every file differs.
std::vector<std::uint8_t> jtPart(int offset, const std::string& version = "Version 8.2 JT") {
    SceneGraphWriter g;
    g.group(jt::type::partitionNode, 0, {1});
    g.group(partNode, 1, {2});
    g.instance(2, 4, {11});
    g.triStripShape(4, {10});
    g.material(10, {0.2f, 0.4f, 0.6f});
    g.translation(11, float(offset) / 1000.f, 0, 0);
    g.shapeSegment(4, segmentId(1));
    FileWriter file(false, version);
    file.addSegment(segmentId(0), 1, g.finish(), true);
    file.addSegment(segmentId(1), 7,
                    triStripLod(StripShape{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, float(offset)}}, {0, 4}, true}));
    return file.build(segmentId(0));
}

/// The subtree one line per node: depth, name, file path of a reference, triangles and the first
/// position of a geometry.
void dump(const osg::NodePtr& node, int depth, std::ostringstream& out) {
    out << depth << ' ' << nameOf(node);
    if (const auto reference = osg::ExtReferencePtr::dcast(node->getCore()))
        out << " file " << reference->getFilePath();
    if (const auto geometry = osg::GeometryPtr::dcast(node->getCore())) {
        out << " triangles " << geometry->getTriangleCount();
        if (!geometry->getPositions().empty()) out << " at " << geometry->getPositions()[0][0];
    }
    out << '\n';
    for (unsigned int i = 0; i < node->getNChildren(); ++i) dump(node->getChild(i), depth + 1, out);
}

/// The runner's output without the time the import took.
std::string withoutTimes(const std::string& out) {
    std::istringstream in(out);
    std::string kept, line;
    while (std::getline(in, line))
        if (line.rfind("imported ", 0) != 0) kept += line + "\n";
    return kept;
}

/// What one import left: its scene, its log and the loads in order.
struct Outcome {
    std::string scene;
    std::vector<std::string> log;
    std::vector<std::string> loads;
};

class BudgetedStructure : public Structure {
public:
    explicit BudgetedStructure(std::uint64_t limit) { loadedGeometryLimit = limit; }
};

class ParallelLoading : public BuilderTest {
protected:
    void SetUp() override {
        BuilderTest::SetUp();
        for (int i = 0; i < partFiles; ++i) write("part" + std::to_string(i) + ".jt", jtPart(i));
        std::vector<std::uint8_t> cut = jtPart(99);
        cut.resize(cut.size() * 2 / 3);
        write("cut.jt", cut);
        write("eleven.jt", jtPart(98, "Version 11.0 JT"));
        write("text.jt", std::string("not a JT file\n"));
    }
    void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        BuilderTest::write(name, std::string(bytes.begin(), bytes.end()));
    }
    using BuilderTest::write;

    /// Every kind of location between the good files: shared ones under two spellings, missing,
    /// cut, refused and unreadable files, a network path, and files named again after others.
    std::string writeMixedDocument() const {
        std::vector<std::string> locations;
        for (int i = 0; i < partFiles; ++i) {
            locations.push_back("part" + std::to_string(i) + ".jt");
            if (i % 5 == 1) locations.push_back("./part0.jt");
            if (i == 3) locations.insert(locations.end(), {"missing.jt", "cut.jt", "eleven.jt", "text.jt"});
            if (i == 7) locations.insert(locations.end(), {"//server/share/part1.jt", "cut.jt", "part2.jt"});
        }
        return writeDocument(partsNaming(locations, "JT"));
    }

    Outcome importWith(unsigned threads, const std::string& document, std::uint64_t budget) const {
        znHost::resetRecords();
        znImportOptions::setThreadCount(threads);
        BudgetedStructure structure(budget);
        const osg::NodePtr root = import(structure, document);
        Outcome outcome;
        std::ostringstream scene;
        dump(root, 0, scene);
        outcome.scene = scene.str();
        outcome.log = znLog::lines();
        for (const znFastGeometryLoader::Record& record : znFastGeometryLoader::loads())
            outcome.loads.push_back(record.path + (record.loaded ? " loaded" : " refused"));
        return outcome;
    }

    static constexpr int partFiles = 24;
};

TEST_F(ParallelLoading, ManyThreadsBuildTheSameSceneLogAndLoadsAsOne) {
    const std::string document = writeMixedDocument();
    const Outcome serial = importWith(1, document, std::uint64_t(4) << 30);
    // The shared file is read once, each other file once, the refused location never.
    std::map<std::string, int> reads;
    for (const znFastGeometryLoader::Record& record : znFastGeometryLoader::loads()) ++reads[record.path];
    EXPECT_EQ(reads.size(), std::size_t(partFiles) + 3);
    for (const auto& [path, count] : reads) EXPECT_EQ(count, 1) << path;
    EXPECT_EQ(serial.log.size(), 5u);  // the network path, missing, cut, eleven and text, once each

    struct Case {
        const char* what;
        unsigned threads;
        std::uint64_t waitingBound;
    };
    const Case cases[] = {
        {"two threads", 2, std::uint64_t(32) << 20},
        {"eight threads", 8, std::uint64_t(32) << 20},
        {"a bound that lets one model wait", 8, 1},
        {"no model may wait", 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int run = 0; run < 3; ++run) {
            znFastGeometryLoader::setReadAheadBound(c.waitingBound);
            Outcome parallel = importWith(c.threads, document, std::uint64_t(4) << 30);
            EXPECT_EQ(parallel.scene, serial.scene);
            EXPECT_EQ(parallel.log, serial.log);
            EXPECT_EQ(parallel.loads, serial.loads);
        }
    }
}

TEST_F(ParallelLoading, TheBudgetRefusesTheSameFilesWithTheSameLines) {
    const std::string document = writeMixedDocument();
    // From a budget that refuses the first file to one that holds everything: the loader's own
    // refusals (the shapes of one file passing what is left) and the import's line where it stops.
    int loaderRefusals = 0;
    for (std::uint64_t budget = 100; budget < 40000; budget = budget * 9 / 8 + 7) {
        SCOPED_TRACE(budget);
        const Outcome serial = importWith(1, document, budget);
        for (const std::string& line : serial.log) loaderRefusals += line.find("the shapes take ") != std::string::npos;
        const Outcome parallel = importWith(8, document, budget);
        EXPECT_EQ(parallel.scene, serial.scene);
        EXPECT_EQ(parallel.log, serial.log);
        EXPECT_EQ(parallel.loads, serial.loads);
    }
    EXPECT_GT(loaderRefusals, 1);
}

TEST_F(ParallelLoading, LoadsInAnotherOrderThanAnnouncedGiveWhatTheyGiveAlone) {
    // Out of order, twice, a file passed by and asked for later, one never announced, a missing
    // one, and a loader let go of with files still being read.
    std::vector<std::string> announced;
    for (int i = 0; i < 12; ++i) announced.push_back((directory / ("part" + std::to_string(i) + ".jt")).string());
    announced.push_back((directory / "cut.jt").string());
    announced.push_back((directory / "missing.jt").string());
    const std::vector<int> order = {5, 0, 12, 1, 5, 2, 13, 11, 3, 20};
    auto loadAll = [&](unsigned threads) {
        znHost::resetRecords();
        znImportOptions::setThreadCount(threads);
        znFastGeometryLoader::setReadAheadBound(1);
        std::string text;
        {
            znFastGeometryLoader loader;
            loader.announce(announced);
            for (int i : order) {
                const std::string path = i < 14 ? announced[std::size_t(i)] : (directory / "part20.jt").string();
                const osg::NodePtr node = loader.load(path);
                std::ostringstream out;
                if (node) dump(node, 0, out);
                text += path + ":\n" + out.str();
            }
        }
        return text + "log:\n" + testing::PrintToString(znLog::lines());
    };
    const std::string serial = loadAll(1);
    EXPECT_NE(serial.find("triangles 2"), std::string::npos);
    for (unsigned threads : {2u, 8u}) EXPECT_EQ(loadAll(threads), serial) << threads;
}

TEST_F(ParallelLoading, TheEngineImportsTheSameWithOneThreadAndWithEight) {
    const std::string engine = std::string(JT_DATA_DIR) + "/engine/2_Cylinder_Engine3.plmxml";
    if (!std::filesystem::exists(engine)) GTEST_SKIP() << "the engine's JT files are absent from " << JT_DATA_DIR;
    const Outcome serial = importWith(1, engine, std::uint64_t(4) << 30);
    EXPECT_EQ(serial.loads.size(), 29u);
    for (int run = 0; run < 3; ++run) {
        const Outcome parallel = importWith(8, engine, std::uint64_t(4) << 30);
        EXPECT_EQ(parallel.scene, serial.scene);
        EXPECT_EQ(parallel.log, serial.log);
        EXPECT_EQ(parallel.loads, serial.loads);
    }
}

TEST_F(ParallelLoading, TheRunnerPrintsTheSameWithOneThreadAndWithEight) {
    const std::string document = writeMixedDocument();
    for (const char* command : {"import --json", "import", "entries --json"}) {
        SCOPED_TRACE(command);
        const RunnerResult serial = runHost(directory.string(), std::string(command) + " --threads 1 doc.plmxml");
        EXPECT_EQ(serial.status, 0) << serial.err;
        EXPECT_NE(serial.out.find("P23"), std::string::npos);
        for (int run = 0; run < 2; ++run) {
            const RunnerResult parallel = runHost(directory.string(), std::string(command) + " --threads 8 doc.plmxml");
            EXPECT_EQ(withoutTimes(parallel.out), withoutTimes(serial.out));
            EXPECT_EQ(parallel.err, serial.err);
            EXPECT_EQ(parallel.status, serial.status);
        }
    }
}

}  // namespace
}  // namespace BuilderTests

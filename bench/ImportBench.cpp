// Measures one PLM XML file: TinyXML alone parsing it (the floor), and the whole import with
// referenced files off and on. Every measurement runs in a child process of its own, so the
// peak memory reported is that measurement's; the best time of the repeats is kept. The
// measurements of a file take turns, repeat after repeat.
//
//   plmxml-bench [--repeat N] FILE...
//   plmxml-bench --once tinyxml|import|geometry FILE

#include "module/znPLMXMLModule.h"
#include "platform/host/znImportOptions.h"
#include "platform/osg/Node.h"
#include "visualization/PLMXMLProductStructure.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tinyxml.h>
#include <unistd.h>
#include <vector>

namespace {

enum class Mode { TinyXmlOnly, ImportWithoutFiles, ImportWithFiles, CountEntries };

struct Sample {
    double seconds = 0;  // time of the measured step
    double value = 0;    // entry count for CountEntries
    long peakKiB = 0;    // the child's peak resident set
    bool ok = false;
};

double now() {
    using clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

// Runs in the child: answers the measured seconds (or the entry count) or a negative value.
double measure(Mode mode, const std::string& path) {
    if (mode == Mode::TinyXmlOnly) {
        const double start = now();
        TiXmlDocument doc;
        if (!doc.LoadFile(path.c_str())) return -1;
        return now() - start;
    }
    if (mode == Mode::CountEntries) {
        Kelo::Visualization::PLMXMLProductStructure structure;
        structure.setImportReferencedFiles(false);
        if (!structure.load(path) || !structure.build()) return -1;
        return structure.getEntryCount();
    }
    int argc = 1;
    char name[] = "plmxml-bench";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    znImportOptions::setImportReferencedFiles("PLMXML", mode == Mode::ImportWithFiles);
    znPLMXMLModule module;
    const double start = now();
    osg::NodePtr root = module.importFile(path.c_str());
    const double seconds = now() - start;
    return root ? seconds : -1;
}

Sample runChild(Mode mode, const std::string& path) {
    int fds[2];
    Sample sample;
    if (pipe(fds) != 0) return sample;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const double result = measure(mode, path);
        if (write(fds[1], &result, sizeof result) != sizeof result) _exit(2);
        _exit(0);  // the scene is dropped with the process: its release is not the import's time
    }
    close(fds[1]);
    double result = -1;
    const bool got = read(fds[0], &result, sizeof result) == sizeof result;
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    sample.ok = got && result >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    sample.seconds = result;
    sample.value = result;
    sample.peakKiB = usage.ru_maxrss;
    return sample;
}

// Keeps the faster sample in `best`; answers false for a failed one.
bool keepFaster(Sample& best, const Sample& sample) {
    if (!sample.ok) return false;
    if (!best.ok || sample.seconds < best.seconds) best = sample;
    return true;
}

// The number of instance elements ("Instance" and "ProductInstance") in the file.
long countInstances(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return 0;
    std::string text;
    char buffer[1 << 16];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
    std::fclose(file);
    long count = 0;
    for (const std::string tag : {"<Instance", "<ProductInstance"}) {
        for (std::size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + tag.size())) {
            const char next = at + tag.size() < text.size() ? text[at + tag.size()] : 0;
            if (next == ' ' || next == '>' || next == '/' || next == '\t' || next == '\n') ++count;
        }
    }
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    int repeat = 5;
    std::vector<std::string> files;
    // --once MODE FILE measures in this process, for a profiler: MODE is tinyxml, import or geometry.
    if (argc == 4 && std::strcmp(argv[1], "--once") == 0) {
        const std::string mode = argv[2];
        const Mode m = mode == "tinyxml"    ? Mode::TinyXmlOnly
                       : mode == "geometry" ? Mode::ImportWithFiles
                                            : Mode::ImportWithoutFiles;
        const double seconds = measure(m, argv[3]);
        std::printf("%s %.3f s\n", mode.c_str(), seconds);
        return seconds < 0 ? 1 : 0;
    }
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--repeat") == 0 && k + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++k]));
        } else if (argv[k][0] == '-') {
            std::fprintf(stderr, "usage: plmxml-bench [--repeat N] FILE...\n");
            return 2;
        } else {
            files.push_back(argv[k]);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: plmxml-bench [--repeat N] FILE...\n");
        return 2;
    }
    std::printf("%-40s %9s %9s %10s %10s %6s %8s %10s %9s %9s %9s\n", "file", "instances", "entries", "tinyxml s",
                "import s", "ratio", "us/inst", "geom s", "tx MiB", "imp MiB", "geom MiB");
    int failures = 0;
    for (const std::string& file : files) {
        const Sample entries = runChild(Mode::CountEntries, file);
        // The three measurements take turns, so a machine that slows down or speeds up meanwhile
        // weighs on all of them alike.
        Sample floor, plain, geometry;
        bool measured = true;
        for (int k = 0; k < repeat && measured; ++k) {
            measured = keepFaster(floor, runChild(Mode::TinyXmlOnly, file)) &&
                       keepFaster(plain, runChild(Mode::ImportWithoutFiles, file)) &&
                       keepFaster(geometry, runChild(Mode::ImportWithFiles, file));
        }
        if (!entries.ok || !measured) {
            std::printf("%-40s failed\n", file.c_str());
            ++failures;
            continue;
        }
        const long instances = std::max(1L, countInstances(file));
        std::printf("%-40s %9ld %9.0f %10.3f %10.3f %6.2f %8.2f %10.3f %9.1f %9.1f %9.1f\n", file.c_str(), instances,
                    entries.value, floor.seconds, plain.seconds, plain.seconds / floor.seconds,
                    1e6 * plain.seconds / instances, geometry.seconds, floor.peakKiB / 1024.0, plain.peakKiB / 1024.0,
                    geometry.peakKiB / 1024.0);
        std::fflush(stdout);
    }
    return failures ? 1 : 0;
}

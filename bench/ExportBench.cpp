// Measures the glTF export of imported assemblies: each file is imported once as the runner
// does, then exported to a binary glTF file again and again, the files taking turns; the median
// time of each is reported with its time per node, so sizes can be compared for linearity.
//
//   plmxml-export-bench [--repeat N] [--out DIR] FILE...

#include "platform/osg/Node.h"
#include "tools/EntryExport.h"
#include "tools/EntryListing.h"
#include "tools/view/GltfExport.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Answers seconds from a clock that never runs backwards. Its zero point is arbitrary, so only the
// difference of two calls means anything.
double now() {
    using clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

// One input file with all that its exports need, prepared once before the timed rounds. Members
// are destroyed in reverse order, so the scene root and the extras go before the structure they
// were built from.
struct Assembly {
    std::string path;
    std::unique_ptr<PlmxmlHost::ListedStructure> structure;
    osg::NodePtr root;
    PlmxmlHost::NodeExtras extras;
    // Handed to writeGltf in every round; the report reads what the last round left here.
    PlmxmlHost::GltfCounts counts;
    std::vector<double> seconds;
    long long bytes = 0;
};

// Takes a copy, so sorting leaves the caller's samples in the order they were measured. It needs
// at least one value, which main ensures by running at least one round. An even count averages the
// middle two: 3, 1, 2, 10 sorts to 1, 2, 3, 10 and gives 2.5.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    int repeat = 5;
    std::string out = "/tmp";
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        // atoi answers 0 for text that is no number, and the lower bound turns that, or a negative
        // count, into one round.
        if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc)
            repeat = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            out = argv[++i];
        else
            files.push_back(argv[i]);
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: plmxml-export-bench [--repeat N] [--out DIR] FILE...\n");
        return 2;
    }
    QCoreApplication app(argc, argv);

    std::vector<Assembly> assemblies(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        Assembly& a = assemblies[i];
        a.path = files[i];
        a.structure = std::make_unique<PlmxmlHost::ListedStructure>();
        a.root = PlmxmlHost::buildLikeImport(*a.structure, a.path);
        if (!a.root) {
            std::fprintf(stderr, "plmxml-export-bench: cannot import %s\n", a.path.c_str());
            return 1;
        }
        a.extras = PlmxmlHost::entryExtras(*a.structure, a.path);
    }

    // Rounds are the outer loop, so a machine that slows down for a while affects all the files
    // and not just one.
    for (int round = 0; round < repeat; ++round)
        for (std::size_t i = 0; i < assemblies.size(); ++i) {
            Assembly& a = assemblies[i];
            // The index keeps targets apart when two inputs share a file name.
            const std::string target = out + "/plmxml-export-bench-" + std::to_string(i) + ".glb";
            std::string error;
            const double start = now();
            if (!PlmxmlHost::writeGltf(a.root, a.extras, target, a.counts, error)) {
                std::fprintf(stderr, "plmxml-export-bench: %s\n", error.c_str());
                return 1;
            }
            // The time is taken before the size query and the removal, so neither counts as export
            // time.
            a.seconds.push_back(now() - start);
            struct stat info {};
            if (::stat(target.c_str(), &info) == 0) a.bytes = info.st_size;
            std::remove(target.c_str());
        }

    std::printf("%-44s %9s %8s %10s %9s %10s %10s\n", "file", "nodes", "meshes", "triangles", "MiB", "median s",
                "us/node");
    for (const Assembly& a : assemblies) {
        // Scales seconds to microseconds per node: 0.25 s over 50000 nodes is 5 us. The divisor is
        // at least 1, so a count of zero nodes does not divide by zero.
        const double m = median(a.seconds);
        std::printf("%-44s %9zu %8zu %10zu %9.1f %10.3f %10.2f\n", a.path.c_str(), a.counts.nodes, a.counts.meshes,
                    a.counts.triangles, double(a.bytes) / (1 << 20), m,
                    m * 1e6 / double(std::max<std::size_t>(1, a.counts.nodes)));
    }
    return 0;
}

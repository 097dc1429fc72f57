// Measures the JT reader on every .jt file of a folder: the files are read into memory once,
// then decoded in turns, repeat after repeat, each decode timed alone; the median decode of each
// file and of the whole set is reported, with the triangles per second of one core.
//
//   plmxml-jt-bench [--repeat N] FOLDER

#include "platform/jt/JtReader.h"

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Readings serve only as differences; a change of the system's wall clock does not disturb them.
double now() {
    using clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

// Sorts its own copy. No values give 0, an odd count gives the middle one, and an even count the
// mean of the middle two: 4, 1, 3, 2 gives 2.5.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A file's bytes stay in memory for the whole run, so disk access is not part of a decode time.
// The counts describe the latest decode, while the seconds gather one entry per round.
struct Part {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::size_t vertices = 0, triangles = 0;
    std::vector<double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
    int repeat = 21;
    std::string folder;
    for (int k = 1; k < argc; ++k) {
        // An option without its value, an unknown option or a second folder ends in the usage
        // text; the comma operator then makes 2 the exit code.
        if (std::strcmp(argv[k], "--repeat") == 0 && k + 1 < argc)
            repeat = std::max(1, std::atoi(argv[++k]));
        else if (argv[k][0] != '-' && folder.empty())
            folder = argv[k];
        else
            return std::fprintf(stderr, "usage: plmxml-jt-bench [--repeat N] FOLDER\n"), 2;
    }
    if (folder.empty()) return std::fprintf(stderr, "usage: plmxml-jt-bench [--repeat N] FOLDER\n"), 2;

    std::vector<Part> parts;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            // The ending is matched case-sensitively, and the length test demands a character
            // before it: "a.jt" passes, ".jt" does not.
            if (name.size() < 4 || name.compare(name.size() - 3, 3, ".jt") != 0) continue;
            std::ifstream in(folder + "/" + name, std::ios::binary);
            Part part;
            part.name = name;
            part.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            parts.push_back(std::move(part));
        }
        closedir(dir);
    }
    if (parts.empty()) return std::fprintf(stderr, "no .jt files in %s\n", folder.c_str()), 1;
    // readdir promises no order; sorting by name makes decode order and report rows repeatable.
    std::sort(parts.begin(), parts.end(), [](const Part& a, const Part& b) { return a.name < b.name; });

    std::vector<double> totals;
    for (int r = 0; r < repeat; ++r) {
        double total = 0;
        for (Part& part : parts) {
            const double start = now();
            const jt::ReadResult result = jt::readBytes(part.bytes.data(), part.bytes.size());
            // The clock stops while the result is still alive, so neither releasing the model nor
            // counting its contents is timed.
            const double seconds = now() - start;
            // One refused file ends the whole run, since a round's sum would not be comparable
            // without it.
            if (!result.ok) return std::fprintf(stderr, "%s: %s\n", part.name.c_str(), result.error.c_str()), 1;
            part.seconds.push_back(seconds);
            part.triangles = result.model.triangleCount();
            // Reset in each round because the loop below adds up meshes; otherwise 21 rounds would
            // report 21 times the vertices.
            part.vertices = 0;
            for (const jt::Mesh& mesh : result.model.meshes) part.vertices += mesh.vertexCount();
            total += seconds;
        }
        totals.push_back(total);
    }

    std::size_t triangles = 0, bytes = 0;
    std::printf("%-40s %8s %9s %9s %10s %12s\n", "file", "bytes", "vertices", "triangles", "median ms", "triangles/s");
    for (const Part& part : parts) {
        const double seconds = median(part.seconds);
        triangles += part.triangles;
        bytes += part.bytes.size();
        std::printf("%-40s %8zu %9zu %9zu %10.3f %12.0f\n", part.name.c_str(), part.bytes.size(), part.vertices,
                    part.triangles, seconds * 1e3, part.triangles / seconds);
    }
    // The median of whole rounds can differ from the sum of the rows above. If two files take 1
    // and 5, 2 and 1, then 3 and 3, the sums 6, 3, 6 have median 6, while the single medians add
    // up to 2 + 3 = 5.
    const double seconds = median(totals);
    std::printf("%-40s %8zu %9s %9zu %10.3f %12.0f\n", "all files (median of the sums)", bytes, "", triangles,
                seconds * 1e3, triangles / seconds);
    return 0;
}

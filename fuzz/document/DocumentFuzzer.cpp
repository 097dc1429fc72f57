// libFuzzer target: one input is one PLM XML file, loaded, built and given its geometry as an
// import does, then asked about every entry. Geometry locations resolve in a folder of small
// geometry files made at start-up; a location naming anything else that is not a small regular
// file is refused by the loader hook, so an input cannot make the target read a device.
#include "ElementMutator.h"

#include "platform/host/HostRecords.h"
#include "platform/host/znFastGeometryLoader.h"
#include "platform/host/znImportOptions.h"
#include "visualization/PLMXMLProductStructure.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {

/// The structure with its import-wide bounds lowered, so that an input that reaches them does
/// so within the fuzzer's time and memory limits; the bounds themselves are tested elsewhere.
class FuzzedStructure : public Kelo::Visualization::PLMXMLProductStructure {
public:
    FuzzedStructure() {
        placedInstanceLimit = 20000;
        loadedGeometryLimit = std::uint64_t(64) << 20;
    }
};

/// What a geometry load may read: a regular file of at most 1 MB.
struct RefusedFile : std::runtime_error {
    RefusedFile() : std::runtime_error("not a small regular file") {}
};

std::string documentPath;

void askEveryEntry(FuzzedStructure& structure) {
    const unsigned int count = structure.getEntryCount();
    for (unsigned int id = 0; id < count; ++id) {
        structure.getName(id);
        structure.getUserDataText(id);
        structure.getTranslation(id);
        structure.getRotation(id);
        structure.getScale(id);
        structure.isActive(id);
        structure.isMarked(id);
        const unsigned int children = structure.getChildCount(id);
        for (unsigned int child = 0; child <= children; ++child) {
            try {
                structure.isValidId(structure.getChildId(id, child));
            } catch (const std::runtime_error&) {
                // "childNum is out of range" past the last child
            }
        }
    }
    if (count > 0) {
        structure.requestUnload(0);
        structure.requestLoad(0);
        structure.setActive(count - 1, false);
        structure.setActive(count - 1, true);
    }
    try {
        structure.getName(count);
    } catch (const std::runtime_error&) {
        // "No node with Id: <count>"
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    namespace fs = std::filesystem;
    const fs::path sandbox = fs::temp_directory_path() / ("plmxml-fuzz-document-" + std::to_string(::getpid()));
    fs::create_directories(sandbox / "geometry");
    for (const char* folder :
         {"tests/data/visualization/geometry", "tests/data/tools/geometry", "examples/car/geometry"})
        for (const auto& file : fs::directory_iterator(fs::path(PLMXML_SOURCE_DIR) / folder))
            fs::copy_file(file.path(), sandbox / "geometry" / file.path().filename(),
                          fs::copy_options::overwrite_existing);
    documentPath = (sandbox / "input.plmxml").string();
    // One thread: the load hook, which keeps the loader to the sandbox's small files, sees every read.
    znImportOptions::setThreadCount(1);
    std::atexit([] { std::filesystem::remove_all(std::filesystem::path(documentPath).parent_path()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(documentPath, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    znHost::resetRecords();
    znFastGeometryLoader::setLoadHook([](const std::string& path) {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > (1 << 20)) throw RefusedFile();
    });
    {
        FuzzedStructure structure;
        structure.setImportReferencedFiles(size % 2 == 0);
        if (structure.load(documentPath) && structure.build()) {
            try {
                const unsigned int count = structure.getEntryCount();
                for (unsigned int id = 0; id < count; ++id) structure.loadEntry(id);
            } catch (const RefusedFile&) {
                // the import stops as it would on any loader error
            }
            askEveryEntry(structure);
        }
    }
    // The scene's material pool and the host's records would otherwise grow from run to run.
    znHost::resetRecords();
    return 0;
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed) {
    std::mt19937 random(seed);
    // Half the steps move, repeat and copy elements and values; the rest change bytes.
    if (random() % 2) {
        std::string text(reinterpret_cast<const char*>(data), size);
        if (PlmxmlFuzz::mutateElements(text, maxSize, random)) {
            std::copy(text.begin(), text.end(), data);
            return text.size();
        }
    }
    return LLVMFuzzerMutate(data, size, maxSize);
}

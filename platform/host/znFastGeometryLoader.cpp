#include "platform/host/znFastGeometryLoader.h"

#include "platform/host/HostState.h"
#include "platform/host/JtNodes.h"
#include "platform/host/JtReadAhead.h"
#include "platform/vrml/VrmlReader.h"
#include "platform/host/znFile.h"
#include "platform/host/znFileIO.h"
#include "platform/host/znImportOptions.h"
#include "platform/host/znLog.h"
#include "platform/host/znNodeUtils.h"
#include "platform/osg/SceneFileHandler.h"

#include <optional>

namespace {
constexpr std::uint64_t defaultReadAheadBound = std::uint64_t(128) << 20;

struct LoaderState {
    std::vector<znFastGeometryLoader::Record> loads;
    std::function<void(const std::string&)> hook;
    std::uint64_t readAheadBound = defaultReadAheadBound;
};
LoaderState& state() {
    static LoaderState s;
    return s;
}
}  // namespace

znFastGeometryLoader::znFastGeometryLoader() = default;

znFastGeometryLoader::~znFastGeometryLoader() = default;

void znFastGeometryLoader::setAddFileInfo(bool value) {
    addFileInfo = value;
}

void znFastGeometryLoader::setGeometryByteLimit(std::uint64_t bytes) {
    geometryByteLimit = bytes;
}

void znFastGeometryLoader::announce(const std::string& path) try {
    if (!znFile::hasExtension(path, "jt")) return;
    if (!readAhead) {
        const unsigned threads = znImportOptions::threadCount();
        if (threads <= 1) return;
        readAhead.reset(new znHostState::JtReadAhead(geometryByteLimit, threads - 1, state().readAheadBound));
    }
    readAhead->add(path);
} catch (const std::exception&) {
    // Reading ahead only saves time: a file that could not be announced (no memory, no thread
    // left) is read by its load.
}

void znFastGeometryLoader::announce(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) announce(path);
}

bool znFastGeometryLoader::readsAhead() {
    return znImportOptions::threadCount() > 1;
}

void znFastGeometryLoader::setReadAheadBound(std::uint64_t bytes) {
    state().readAheadBound = bytes;
}

osg::NodePtr znFastGeometryLoader::readJt(const std::string& path, const std::string& rootName, std::string& why) {
    if (readAhead) {
        std::optional<znHostState::JtReadAhead::Read> read = readAhead->take(path);
        // The bound a file was read with decides nothing but whether its shapes fit: a read that
        // fit a bound at least the limit now fits the limit when its shapes do; otherwise (a
        // refusal, a limit above the bound, notes that may stand for shapes counted but left
        // out) the file is read here as it would have been.
        if (read) {
            const std::uint64_t bound = read->maxMeshBytes;
            const jt::ReadResult& result = read->result;
            const bool same = bound == geometryByteLimit ||
                              (result.ok && (bound < geometryByteLimit ||
                                             (result.notes.empty() && read->meshBytes <= geometryByteLimit)));
            if (same) return znHostState::jtReadToNodes(result, std::move(read->arrays), path, rootName, why);
        }
    }
    return znHostState::readJtFile(path, rootName, why, geometryByteLimit);
}

// Memory that runs out while a file is read refuses that file; the caller goes on.
osg::NodePtr znFastGeometryLoader::load(const std::string& path) try {
    const char* mb = osg::SceneFileHandler::the().getOptions("mb");
    state().loads.push_back(Record{path, mb ? mb : "", false});
    const std::size_t record = state().loads.size() - 1;
    if (state().hook) state().hook(path);

    std::string why;
    const auto separator = path.find_last_of("/\\");
    const std::string fileName = separator == std::string::npos ? path : path.substr(separator + 1);
    osg::NodePtr root;
    if (znFile::hasExtension(path, "osb"))
        why = "this loader reads VRML and JT files only";
    else if (znFile::hasExtension(path, "jt"))
        root = readJt(path, fileName, why);
    else
        root = znHostState::readVrmlFile(path, fileName, why);
    if (!root) {
        znLog::error("znFastGeometryLoader: cannot load '%s': %s", path.c_str(), why.c_str());
        return root;
    }
    if (addFileInfo) znNodeUtils::setFileInfo(root, path, nullptr);
    znFileIO::editLoadedGeometriesList().push_back(loadedS{path});
    state().loads[record].loaded = true;
    return root;
} catch (const std::bad_alloc&) {
    znLog::error("znFastGeometryLoader: cannot load '%s': out of memory", path.c_str());
    return osg::NodePtr();
}

const std::vector<znFastGeometryLoader::Record>& znFastGeometryLoader::loads() {
    return state().loads;
}

int znFastGeometryLoader::loadCount(const std::string& path) {
    int count = 0;
    for (const Record& record : state().loads)
        if (record.path == path) ++count;
    return count;
}

void znFastGeometryLoader::setLoadHook(std::function<void(const std::string&)> hook) {
    state().hook = std::move(hook);
}

void znHostState::resetLoader() {
    state().loads.clear();
    state().hook = nullptr;
    state().readAheadBound = defaultReadAheadBound;
}

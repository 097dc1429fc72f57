#include "platform/host/znFastGeometryLoader.h"

#include "platform/host/HostState.h"
#include "platform/host/JtNodes.h"
#include "platform/host/VrmlReader.h"
#include "platform/host/znFile.h"
#include "platform/host/znFileIO.h"
#include "platform/host/znLog.h"
#include "platform/host/znNodeUtils.h"
#include "platform/osg/SceneFileHandler.h"

namespace {
struct LoaderState {
    std::vector<znFastGeometryLoader::Record> loads;
    std::function<void(const std::string&)> hook;
};
LoaderState& state() {
    static LoaderState s;
    return s;
}
}  // namespace

znFastGeometryLoader::znFastGeometryLoader() = default;

void znFastGeometryLoader::setAddFileInfo(bool value) {
    addFileInfo = value;
}

void znFastGeometryLoader::setGeometryByteLimit(std::uint64_t bytes) {
    geometryByteLimit = bytes;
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
        root = znHostState::readJtFile(path, fileName, why, geometryByteLimit);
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
}

#include "visualization/PLMXMLProductStructure.h"

#include "platform/host/ExtReference.h"
#include "platform/host/znFastGeometryLoader.h"
#include "platform/host/znFile.h"
#include "platform/host/znFileIO.h"
#include "platform/host/znLog.h"
#include "platform/host/znMaterials.h"
#include "platform/host/znOpenSGUtils.h"
#include "platform/osg/Geometry.h"
#include "platform/osg/MaterialPool.h"
#include "platform/osg/SceneFileHandler.h"
#include "platform/osg/Transform.h"
#include "platform/paths/LocationPolicy.h"
#include "visualization/DataSetLocation.h"
#include "visualization/NodeEditing.h"
#include "xml/cad/CADDataSet.h"
#include "xml/cad/CADRepresentation.h"

#include <climits>
#include <cstring>
#include <unistd.h>

namespace Kelo {
namespace Visualization {

using namespace XML::CAD;

namespace {

const char* const unitsKey = "importunits=";
const char* const millimetres = "importunits=Millimeter";

/// Neither rooted at a separator nor carrying a drive letter.
bool isRelativePath(const std::string& path) {
    if (!path.empty() && (path[0] == '/' || path[0] == '\\')) return false;
    const bool drive = path.size() >= 2 && path[1] == ':' &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    return !drive;
}

/// The option text with its "importunits=" entry (up to the next ',') set to millimetres; a text
/// without such an entry gets one appended.
std::string withMillimetres(const std::string& options) {
    const auto start = options.find(unitsKey);
    if (start == std::string::npos) return options.empty() ? std::string(millimetres) : options + "," + millimetres;
    const auto end = options.find(',', start);
    return options.substr(0, start) + millimetres + (end == std::string::npos ? std::string() : options.substr(end));
}

/// For the duration of one host load: the "mb" option text set to millimetres, and afterwards the
/// text put back and the records that this load added to the host's loaded-geometries list taken
/// out again, whether the load returns or throws.
class HostLoadScope {
public:
    HostLoadScope() : savedOptions(currentOptions()), recordsBefore(znFileIO::editLoadedGeometriesList().size()) {
        osg::SceneFileHandler::the().setOptions("mb", withMillimetres(savedOptions).c_str());
    }
    HostLoadScope(const HostLoadScope&) = delete;
    HostLoadScope& operator=(const HostLoadScope&) = delete;
    ~HostLoadScope() {
        std::vector<loadedS>& records = znFileIO::editLoadedGeometriesList();
        if (records.size() > recordsBefore)
            records.erase(records.begin() + static_cast<std::ptrdiff_t>(recordsBefore), records.end());
        osg::SceneFileHandler::the().setOptions("mb", savedOptions.c_str());
    }

private:
    static std::string currentOptions() {
        const char* text = osg::SceneFileHandler::the().getOptions("mb");
        return text ? text : "";
    }

    std::string savedOptions;
    std::size_t recordsBefore;
};

/// What the scene holds of a loaded subtree: the nodes with their cores, and the vertex and
/// index arrays of its geometry, which copies share with it.
struct GeometrySize {
    std::uint64_t loadBytes = 0;
    std::uint64_t copyBytes = 0;
};

/// A node with its core and its share of the scene graph's bookkeeping.
constexpr std::uint64_t nodeBytes = 256;

GeometrySize sizeOf(const osg::NodePtr& root) {
    GeometrySize size;
    osg::visitSubtree(root, [&size](const osg::Node& node) {
        size.copyBytes += nodeBytes;
        if (const osg::GeometryPtr geometry = osg::GeometryPtr::dcast(node.getCore()))
            size.loadBytes += geometry->getPositions().size() * sizeof(osg::Pnt3f) +
                              geometry->getNormals().size() * sizeof(osg::Vec3f) +
                              (geometry->getIndices().size() + geometry->getLineIndices().size()) * sizeof(osg::UInt32);
    });
    size.loadBytes += size.copyBytes;
    return size;
}

}  // namespace

void PLMXMLProductStructure::loadEntryGeometry(StructureEntry* entry) {
    if (!entry) return;
    if (entry->getLoadState() == NotLoaded) {
        entry->setLoadState(Loaded);
        return;
    }
    if (entry->getLoadState() != GeometryNotLoaded) return;

    osg::NodePtr result;
    if (const auto* representation = dynamic_cast<const CADRepresentation*>(entry->getElement())) {
        result = loadGeometryFile(representation->getLocation());
    } else if (const auto* file = dynamic_cast<const CADExternalFile*>(entry->getElement())) {
        dataSetLocation = dataSetFileLocation(file->getLocationRef());
        result = loadGeometryFile(dataSetLocation);
    }
    // A location that may not be opened gives the scene nothing, not even its path.
    if (!result) {
        entry->setLoadState(Loaded);
        entry->finishLoad();
        return;
    }

    if (const osg::NodePtr& holder = entry->getGeometryHolder()) {
        addChild(holder, result);
        result = holder;
    }

    if (znFileIO::getConvertToUberMaterials()) znFileIO::convertToUberMaterials(result);

    // The scene does not change while one file is imported, so its pool is looked up once.
    if (!materialPoolSearched) {
        materialPoolSearched = true;
        const osg::NodePtr poolNode = znMaterials::findMaterialPool(znOpenSGUtils::getRoot(), false, true, 0);
        if (poolNode) materialPool = osg::MaterialPoolPtr::dcast(poolNode->getCore());
    }
    if (materialPool) {
        // The pool belongs to the scene: its bracket closes even when adding fails.
        const EditScope<osg::MaterialPoolPtr> edit(materialPool);
        materialPool->add(result);
    }

    const osg::NodePtr& node = entry->getNode();
    if (node) {
        osg::beginEditCP(node);
        node->insertChild(0, result);
        osg::endEditCP(node);
        entry->setLoadState(GeometryLoaded);
    }
    entry->finishLoad();
}

osg::NodePtr PLMXMLProductStructure::loadGeometryFile(const std::string& location) {
    if (location.empty()) return osg::NodePtr();
    // Network paths, URLs and devices are never opened, nor handed to the host in a reference.
    LocationVerdict& verdict = verdictOn(location);
    const Paths::LocationClass where = verdict.where;
    if (where.kind == Paths::LocationKind::Refused) {
        // A location may hold a NUL (a data set's "%00").
        if (!verdict.refusalLogged)
            znLog::error("Geometry file '%s' named in '%s' is not read: it is %s.",
                         znLog::argument(location).c_str(), filePath.c_str(), where.reason);
        verdict.refusalLogged = true;
        return osg::NodePtr();
    }
    const std::string& path = verdict.path;
    if (!importReferencedFiles) return makeFileReference(path);

    GeometryFileCache::File& file = findLoadedGeometry(path);
    if (file.tried) {
        // Every use of a file that did not load carries the path it was reported with.
        if (!file.node.get()) return makeFileReference(file.path);
        if (!withinGeometryBudget(file.copyBytes, path)) return makeFileReference(path);
        return osg::deepCloneTree(file.node.get(), std::vector<std::string>{"Material"});
    }
    osg::NodePtr result = makeFileReference(path);
    if (file.error != 0) {
        file.tried = true;
        znLog::error("Geometry file '%s' named in '%s' is not loaded: %s", path.c_str(), filePath.c_str(),
                     std::strerror(file.error));
        return result;
    }
    if (!withinGeometryBudget(0, path)) return result;

    // The loader says why when it refuses a file, and the file is not tried again; an error
    // raised by the loader leaves it untried.
    if (where.kind == Paths::LocationKind::Outside)
        znLog::error("Geometry file '%s' named in '%s' is read from outside the document's folder: it is %s.",
                     path.c_str(), filePath.c_str(), where.reason);
    osg::NodePtr geometry = loadWithHostLoader(path);
    file.tried = true;
    if (!geometry) return result;
    const GeometrySize size = sizeOf(geometry);
    if (!withinGeometryBudget(size.loadBytes, path)) return result;
    addChild(result, geometry);
    rememberLoadedGeometry(file, result, size.copyBytes);
    return result;
}

bool PLMXMLProductStructure::withinGeometryBudget(std::uint64_t bytes, const std::string& path) {
    if (!geometryBudgetReached && bytes <= loadedGeometryLimit - loadedGeometryBytes) {
        loadedGeometryBytes += bytes;
        return true;
    }
    if (!geometryBudgetReached) {
        geometryBudgetReached = true;
        znLog::error("The import of '%s' reaches its budget of %llu MB of loaded geometry at '%s'; "
                     "that file and every geometry file after it are left unloaded.",
                     filePath.c_str(), static_cast<unsigned long long>(loadedGeometryLimit >> 20), path.c_str());
    }
    return false;
}

osg::NodePtr PLMXMLProductStructure::makeFileReference(const std::string& path) {
    osg::ExtReferencePtr reference = osg::ExtReference::create();
    osg::beginEditCP(reference);
    reference->setFilePath(path);
    osg::endEditCP(reference);
    return makeNode(reference);
}

osg::NodePtr PLMXMLProductStructure::loadWithHostLoader(const std::string& path) {
    const HostLoadScope scope;
    znFastGeometryLoader& host = hostLoader();
    host.setAddFileInfo(false);
    // The loader refuses a file that would pass what is left of the budget while reading it.
    host.setGeometryByteLimit(loadedGeometryLimit - loadedGeometryBytes);
    return host.load(path);
}

void PLMXMLProductStructure::markForLoading(StructureEntry* entry) {
    entry->setLoadState(GeometryNotLoaded);
    if (!readsAhead) return;
    // The path as loadGeometryFile resolves it; the loads meet the entries in this order.
    std::string location;
    if (const auto* representation = dynamic_cast<const CADRepresentation*>(entry->getElement()))
        location = representation->getLocation();
    else if (const auto* file = dynamic_cast<const CADExternalFile*>(entry->getElement()))
        location = dataSetFileLocation(file->getLocationRef());
    if (location.empty()) return;
    const LocationVerdict& verdict = verdictOn(location);
    if (verdict.where.kind != Paths::LocationKind::Refused) hostLoader().announce(verdict.path);
}

znFastGeometryLoader& PLMXMLProductStructure::hostLoader() {
    if (!loader) loader.reset(new znFastGeometryLoader());
    return *loader;
}

const std::string& PLMXMLProductStructure::directoryOfFile() const {
    if (!fileDirectoryKnown) {
        const auto separator = filePath.find_last_of("/\\");
        fileDirectory = separator == std::string::npos ? std::string() : filePath.substr(0, separator + 1);
        fileDirectoryKnown = true;
    }
    return fileDirectory;
}

const Paths::LocationPolicy& PLMXMLProductStructure::locationPolicy() {
    if (!folderPolicy) {
        std::string folder = directoryOfFile();
        char workingDirectory[PATH_MAX];
        if (isRelativePath(folder) && ::getcwd(workingDirectory, sizeof workingDirectory))
            folder = std::string(workingDirectory) + "/" + folder;
        folderPolicy.emplace(folder);
    }
    return *folderPolicy;
}

PLMXMLProductStructure::LocationVerdict& PLMXMLProductStructure::verdictOn(const std::string& location) {
    const auto known = locationVerdicts.find(location);
    if (known != locationVerdicts.end()) return known->second;
    LocationVerdict verdict{locationPolicy().classify(location), std::string(), false};
    if (isRelativePath(location)) {
        const std::string& folder = directoryOfFile();
        verdict.path.reserve(folder.size() + location.size());
        verdict.path += folder;
    }
    verdict.path += location;
    return locationVerdicts.emplace(location, std::move(verdict)).first->second;
}

GeometryFileCache::File& PLMXMLProductStructure::findLoadedGeometry(const std::string& path) {
    return geometryCache.fileFor(path);
}

void PLMXMLProductStructure::rememberLoadedGeometry(GeometryFileCache::File& file, const osg::NodePtr& node,
                                                    std::uint64_t copyBytes) {
    file.node = osg::RefPtr<osg::NodePtr>(node);
    file.copyBytes = copyBytes;
}

}  // namespace Visualization
}  // namespace Kelo

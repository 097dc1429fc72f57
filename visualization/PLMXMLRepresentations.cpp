#include "visualization/PLMXMLProductStructure.h"

#include "platform/host/ExtReference.h"
#include "platform/host/znFastGeometryLoader.h"
#include "platform/host/znFile.h"
#include "platform/host/znFileIO.h"
#include "platform/host/znMaterials.h"
#include "platform/host/znOpenSGUtils.h"
#include "platform/osg/MaterialPool.h"
#include "platform/osg/SceneFileHandler.h"
#include "platform/osg/Transform.h"
#include "visualization/NodeEditing.h"
#include "xml/cad/CADCompoundRef.h"
#include "xml/cad/CADPart.h"
#include "xml/cad/CADRepresentation.h"

namespace Kelo {
namespace Visualization {

using namespace XML::CAD;

namespace {

const char* const geometrySuffix = "-geom";
const char* const unitsKey = "importunits=";
const char* const millimetres = "importunits=Millimeter";

/// Formats whose files the host's geometry loader reads (compared exactly, letter case included).
bool isLoadableFormat(const std::string& format) { return format == "WRL" || format == "OSB" || format == "JT"; }

bool isLoadable(const CADRepresentation* representation) {
    return !representation->getLocation().empty() && isLoadableFormat(representation->getFormat());
}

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
    HostLoadScope()
        : savedOptions(currentOptions()), recordsBefore(znFileIO::editLoadedGeometriesList().size()) {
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

}  // namespace

osg::NodePtr PLMXMLProductStructure::copyCurrentMaterialNode() const {
    // Material nodes have no children: the copy is one node with a MaterialGroup core of its own.
    return currentMaterialNode ? osg::deepCloneTree(currentMaterialNode, std::vector<std::string>()) : osg::NodePtr();
}

void PLMXMLProductStructure::addRepresentationEntry(const osg::NodePtr& parent, CADRepresentation* representation,
                                                    StructureEntry* partEntry, const CADPart* part) {
    osg::NodePtr node = osg::Node::create();
    const unsigned int id = static_cast<unsigned int>(entries.size());
    StructureEntry* entry = appendEntry(representation);
    entry->setNode(node);
    partEntry->addChildId(id);

    if (isLoadable(representation)) {
        entry->setLoadState(GeometryNotLoaded);
        entry->setGeometryHolder(copyCurrentMaterialNode());
    }

    osg::beginEditCP(node);
    node->setCore(osg::Transform::create());
    if (dynamic_cast<CADCompoundRef*>(representation)) {
        if (representation->getName().empty()) {
            const std::size_t contextLength = currentName.size();
            currentName += geometrySuffix;  // the naming context itself stays as it was
            nameTable.setName(node, currentName);
            currentName.resize(contextLength);
        } else {
            nameTable.setName(node, representation->getName());
        }
    } else {
        // The part entry still stands for the part: only solid parts hand it to a representation.
        currentName = part->getName().empty() ? part->getId() : part->getName();
        currentName += geometrySuffix;
        nameTable.setName(node, currentName);
    }
    osg::endEditCP(node);
    addChild(parent, node);
}

void PLMXMLProductStructure::addSolidRepresentation(const osg::NodePtr& parent, CADRepresentation* representation,
                                                    StructureEntry* partEntry, const CADPart* part) {
    // The entry of a solid part stands for its first representation; later ones keep only the
    // transform node the walk gave them.
    if (partEntry->getElement() != part) return;

    partEntry->setGeometryHolder(copyCurrentMaterialNode());
    partEntry->setElement(representation);
    if (isLoadable(representation)) partEntry->setLoadState(GeometryNotLoaded);

    osg::beginEditCP(parent);
    nameTable.setName(parent, currentName);
    osg::endEditCP(parent);
}

void PLMXMLProductStructure::loadEntryGeometry(StructureEntry* entry) {
    if (!entry) return;
    if (entry->getLoadState() == NotLoaded) {
        entry->setLoadState(Loaded);
        return;
    }
    if (entry->getLoadState() != GeometryNotLoaded) return;

    osg::NodePtr result;
    if (const auto* representation = dynamic_cast<const CADRepresentation*>(entry->getElement()))
        result = loadGeometryFile(representation->getLocation());

    if (const osg::NodePtr& holder = entry->getGeometryHolder()) {
        if (result) addChild(holder, result);
        result = holder;
    }

    if (result && znFileIO::getConvertToUberMaterials()) znFileIO::convertToUberMaterials(result);

    // The scene does not change while one file is imported, so its pool is looked up once.
    if (!materialPoolSearched) {
        materialPoolSearched = true;
        const osg::NodePtr poolNode = znMaterials::findMaterialPool(znOpenSGUtils::getRoot(), false, true, 0);
        if (poolNode) materialPool = osg::MaterialPoolPtr::dcast(poolNode->getCore());
    }
    if (result && materialPool) {
        osg::beginEditCP(materialPool);
        materialPool->add(result);
        osg::endEditCP(materialPool);
    }

    const osg::NodePtr& node = entry->getNode();
    if (result && node) {
        osg::beginEditCP(node);
        node->insertChild(0, result);
        osg::endEditCP(node);
        entry->setLoadState(GeometryLoaded);
    }
    entry->finishLoad();
}

osg::NodePtr PLMXMLProductStructure::loadGeometryFile(const std::string& location) {
    if (location.empty()) return osg::NodePtr();
    // Most locations are relative: their resolved path is put together in a text kept for it,
    // so a path costs no allocation of its own beyond the one the ExtReference keeps.
    const bool relative = isRelativePath(location);
    if (relative) resolvePathInto(location, resolvedPath);
    const std::string& path = relative ? resolvedPath : location;

    if (osg::NodePtr loaded = findLoadedGeometry(path))
        return osg::deepCloneTree(loaded, std::vector<std::string>{"Material"});

    osg::ExtReferencePtr reference = osg::ExtReference::create();
    osg::beginEditCP(reference);
    reference->setFilePath(path);
    osg::endEditCP(reference);
    osg::NodePtr result = osg::Node::create();
    osg::beginEditCP(result);
    result->setCore(reference);
    osg::endEditCP(result);

    if (!importReferencedFiles) return result;
    if (!znFile::exists(path, false, false)) return result;

    if (osg::NodePtr geometry = loadWithHostLoader(path)) {
        addChild(result, geometry);
        rememberLoadedGeometry(path, result);
    }
    return result;
}

osg::NodePtr PLMXMLProductStructure::loadWithHostLoader(const std::string& path) {
    const HostLoadScope scope;
    znFastGeometryLoader loader;
    loader.setAddFileInfo(false);
    return loader.load(path);
}

void PLMXMLProductStructure::resolvePathInto(const std::string& location, std::string& path) const {
    if (!fileDirectoryKnown) {
        const auto separator = filePath.find_last_of("/\\");
        fileDirectory = separator == std::string::npos ? std::string() : filePath.substr(0, separator + 1);
        fileDirectoryKnown = true;
    }
    path.clear();
    path.reserve(fileDirectory.size() + location.size());
    path += fileDirectory;
    path += location;
}

osg::NodePtr PLMXMLProductStructure::findLoadedGeometry(const std::string& path) const {
    if (geometryCache.empty()) return osg::NodePtr();
    const auto found = geometryCache.find(path);
    return found == geometryCache.end() ? osg::NodePtr() : found->second.get();
}

void PLMXMLProductStructure::rememberLoadedGeometry(const std::string& path, const osg::NodePtr& node) {
    geometryCache.emplace(path, osg::RefPtr<osg::NodePtr>(node));
}

}  // namespace Visualization
}  // namespace Kelo

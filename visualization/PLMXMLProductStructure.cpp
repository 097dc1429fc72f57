#include "visualization/PLMXMLProductStructure.h"

#include "platform/host/znFastGeometryLoader.h"
#include "visualization/PLMXMLSceneBuilder.h"
#include "visualization/PlacementWalk.h"

#include <exception>

namespace Kelo {
namespace Visualization {

PLMXMLProductStructure::PLMXMLProductStructure() = default;

PLMXMLProductStructure::~PLMXMLProductStructure() = default;

bool PLMXMLProductStructure::load(const std::string& path) {
    filePath = path;
    fileDirectoryKnown = false;
    folderPolicy.reset();
    loader.reset();
    try {
        document.load(path);
    } catch (const XML::CAD::CADLoadError& error) {
        loadError = error;
        return false;
    } catch (const std::exception&) {
        loadError = XML::CAD::CADLoadError(XML::CAD::CADLoadError::Kind::OutOfMemory);
        return false;
    }
    return true;
}

osg::NodePtr PLMXMLProductStructure::build() {
    // The host's loader may read the files ahead as the walk names them.
    readsAhead = importReferencedFiles && znFastGeometryLoader::readsAhead();
    if (readsAhead) hostLoader().setGeometryByteLimit(loadedGeometryLimit - loadedGeometryBytes);
    // The builder's tables, its transform cores among them, go when the tree is built: a core
    // that the host replaces then goes at once, and the replacement can take its memory.
    PLMXMLSceneBuilder builder(*this);
    const PlacementWalkSettings settings{filePath, placedInstanceLimit};
    PlacementWalk(document, settings, builder).run();
    return builder.getRoot();
}

std::string PLMXMLProductStructure::fileNamePart(const std::string& path) {
    const auto separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

}  // namespace Visualization
}  // namespace Kelo

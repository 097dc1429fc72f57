/*
 * Holds the host's import file types, uber-material option and list of loaded geometries in one
 * static state that resetFileIO returns to its defaults. Conversion stands apart from that state:
 * it walks a subtree whenever it is called and does not consult the option.
 */
#include "platform/host/znFileIO.h"

#include "platform/host/HostState.h"
#include "platform/host/UberMaterial.h"
#include "platform/osg/Geometry.h"
#include "platform/osg/MaterialGroup.h"

#include <unordered_map>

namespace {
struct FileIOState {
    std::vector<std::pair<std::string, std::string>> importFileTypes;
    bool convertToUber = false;
    std::vector<loadedS> loadedGeometries;
};
FileIOState& state() {
    static FileIOState s;
    return s;
}

/// The uber material standing in for `material`, made once per material; null when it is not a
/// plain simple material.
osg::MaterialPtr uberFor(const osg::MaterialPtr& material,
                         std::unordered_map<const osg::Material*, osg::MaterialPtr>& converted) {
    auto simple = osg::SimpleMaterialPtr::dcast(material);
    // A material that is already an uber material gives null too, so converting a subtree again
    // changes nothing.
    if (!simple || osg::UberMaterialPtr::dcast(material)) return osg::MaterialPtr();
    // Keyed by the material object, not its values: two separate materials with equal values get
    // two uber materials.
    auto found = converted.find(material.get());
    if (found != converted.end()) return found->second;
    osg::MaterialPtr uber = osg::UberMaterial::createFrom(*simple);
    converted.emplace(material.get(), uber);
    return uber;
}
}  // namespace

void znFileIO::addImportFileType(const std::string& extension, const std::string& description) {
    state().importFileTypes.emplace_back(extension, description);
}

const std::vector<std::pair<std::string, std::string>>& znFileIO::importFileTypes() {
    return state().importFileTypes;
}

std::string znFileIO::toUtf8std(const QString& text) {
    return text.toUtf8().toStdString();
}

bool znFileIO::getConvertToUberMaterials() {
    return state().convertToUber;
}
void znFileIO::setConvertToUberMaterials(bool value) {
    state().convertToUber = value;
}

void znFileIO::convertToUberMaterials(const osg::NodePtr& node) {
    // Lives for one call, so sharing is kept within this subtree; a core outside it that uses the
    // same material keeps the old one.
    std::unordered_map<const osg::Material*, osg::MaterialPtr> converted;
    osg::visitSubtree(node, [&converted](const osg::Node& current) {
        const osg::NodeCorePtr& core = current.getCore();
        if (auto group = osg::MaterialGroupPtr::dcast(core)) {
            // A core shared by several nodes is met again with its uber material already set;
            // uberFor then gives null and no second edit is made.
            if (osg::MaterialPtr uber = uberFor(group->getMaterial(), converted)) {
                osg::beginEditCP(group);
                group->setMaterial(uber);
                osg::endEditCP(group);
            }
        } else if (auto geometry = osg::GeometryPtr::dcast(core)) {
            if (osg::MaterialPtr uber = uberFor(geometry->getMaterial(), converted)) {
                osg::beginEditCP(geometry);
                geometry->setMaterial(uber);
                osg::endEditCP(geometry);
            }
        }
    });
}

// Hands out the list itself for callers to change; the geometry loader appends here after a
// successful load.
std::vector<loadedS>& znFileIO::editLoadedGeometriesList() {
    return state().loadedGeometries;
}

void znHostState::resetFileIO() {
    state().importFileTypes.clear();
    state().convertToUber = false;
    state().loadedGeometries.clear();
}

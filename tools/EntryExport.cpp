#include "tools/EntryExport.h"

#include "platform/host/ExtReference.h"
#include "tools/JsonWriter.h"
#include "tools/view/VisibleScene.h"
#include "visualization/PLMXMLProductStructure.h"
#include "xml/cad/CADBase.h"

#include <sstream>
#include <unordered_map>
#include <vector>

namespace PlmxmlHost {

namespace {

/// The geometry file an entry shows: the path of the file reference that its geometry holder
/// holds; "" without.
std::string geometryFileOf(ListedStructure& structure, unsigned int id) {
    const osg::NodePtr& holder = structure.getGeometryHolder(id);
    for (osg::UInt32 i = 0; holder && i < holder->getNChildren(); ++i) {
        const osg::NodePtr& child = holder->getChild(i);
        if (!child) continue;
        if (const auto* reference = as<osg::ExtReference>(child->getCore().get())) return reference->getFilePath();
    }
    return std::string();
}

/// `path` relative to the folder of the PLM XML file when it lies in it (as the document names
/// it, and without the folders of the disk it was exported on); else as it is.
std::string relativeToDocument(const std::string& path, const std::string& documentPath) {
    const std::size_t slash = documentPath.find_last_of('/');
    if (slash == std::string::npos) return path;
    const std::string folder = documentPath.substr(0, slash + 1);
    if (path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) return path;
    std::string relative = path.substr(folder.size());
    while (relative.size() > 2 && relative.compare(0, 2, "./") == 0) relative.erase(0, 2);
    return relative;
}

/// The first entry of each node, by node.
std::unordered_map<const osg::Node*, unsigned int> firstEntryByNode(ListedStructure& structure) {
    std::unordered_map<const osg::Node*, unsigned int> first;
    for (unsigned int id = 0; id < structure.getEntryCount(); ++id)
        if (const osg::NodePtr& node = structure.getNode(id)) first.emplace(node.get(), id);
    return first;
}

}  // namespace

NodeExtras entryExtras(ListedStructure& structure, const std::string& documentPath) {
    NodeExtras extras;
    for (unsigned int id = 0; id < structure.getEntryCount(); ++id) {
        const osg::NodePtr& node = structure.getNode(id);
        if (!node) continue;
        const auto [found, first] = extras.try_emplace(node.get());
        EntryExtras& onNode = found->second;
        if (first) {
            onNode.entry = id;
            // A part's entry may stand for its representation, which has no name of its own:
            // then the part's (its parent's) is taken.
            if (const Kelo::XML::CAD::CADBase* element = structure.getElement(id)) {
                onNode.name = element->getName();
                if (onNode.name.empty() && element->getParent()) onNode.name = element->getParent()->getName();
            }
            onNode.file = relativeToDocument(geometryFileOf(structure, id), documentPath);
            if (onNode.file.empty() && id == 0) onNode.file = Kelo::Visualization::PLMXMLProductStructure::fileNamePart(documentPath);
        }
        auto values = structure.getUserValues(id);
        onNode.userValues.insert(onNode.userValues.end(), values.begin(), values.end());
    }
    return extras;
}

std::string pageEntriesJson(ListedStructure& structure, const osg::NodePtr& root) {
    const unsigned int count = structure.getEntryCount();
    const std::vector<unsigned int> parents = structure.getParentIds();
    const auto firstEntry = firstEntryByNode(structure);
    // Every node's world matrix, inactive ones included, as the page holds them all.
    std::unordered_map<const osg::Node*, osg::Matrix> world;
    walkShownNodes(
        root,
        [&](const osg::Node& node, const ShownState& state, std::size_t) {
            if (firstEntry.count(&node)) world.emplace(&node, state.world);
        },
        [](const osg::Node&) {}, true);

    std::ostringstream out;
    JsonWriter json(out);
    json.beginInlineArray();  // on one line: the page reads it, nobody else
    for (unsigned int id = 0; id < count; ++id) {
        const osg::NodePtr& node = structure.getNode(id);
        json.beginObject();
        json.key("id");
        json.value(id);
        json.key("parent");
        if (parents[id] == ListedStructure::noParent)
            json.null();
        else
            json.value(parents[id]);
        json.key("name");
        json.value(structure.getName(id));
        json.key("active");
        json.value(structure.isActive(id));
        json.key("node");
        const auto placed = node ? world.find(node.get()) : world.end();
        if (placed == world.end()) {
            json.null();
            json.key("world");
            json.null();
        } else {
            json.value(firstEntry.at(node.get()));
            json.key("world");
            json.beginInlineArray();
            for (int row = 0; row < 4; ++row)
                for (int column = 0; column < 4; ++column) json.value(placed->second.get(row, column));
            json.endArray();
        }
        json.key("userValues");
        json.beginInlineArray();
        for (const auto& [title, value] : structure.getUserValues(id)) {
            json.beginInlineArray();
            json.value(title);
            json.value(value);
            json.endArray();
        }
        json.endArray();
        json.endObject();
    }
    json.endArray();
    return std::move(out).str();
}

}  // namespace PlmxmlHost

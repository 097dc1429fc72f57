#include "tools/SceneCommands.h"

#include "tools/view/DrawList.h"
#include "tools/EntryListing.h"
#include "tools/view/GltfExport.h"
#include "tools/HostSession.h"
#include "tools/view/Picture.h"

#include <iostream>

namespace PlmxmlHost {

namespace {

const char* sideName(ViewSide side) {
    switch (side) {
    case ViewSide::Front:
        return "front";
    case ViewSide::Back:
        return "back";
    case ViewSide::Left:
        return "left";
    case ViewSide::Right:
        return "right";
    case ViewSide::Top:
        return "top";
    case ViewSide::Bottom:
        return "bottom";
    case ViewSide::Iso:
        break;
    }
    return "iso";
}

int failed(const std::string& error) {
    std::cerr << "plmxml-host: " << error << '\n';
    return 1;
}

/// The user values of every entry, on the node it stands for.
NodeExtras userValuesByNode(ListedStructure& structure) {
    NodeExtras extras;
    for (unsigned int id = 0; id < structure.getEntryCount(); ++id) {
        const osg::NodePtr& node = structure.getNode(id);
        if (!node) continue;
        auto values = structure.getUserValues(id);
        if (values.empty()) continue;
        auto& onNode = extras[node.get()];
        onNode.insert(onNode.end(), values.begin(), values.end());
    }
    return extras;
}

}  // namespace

int runRender(const RunnerOptions& options, std::ostream& out) {
    applyHostOptions(options);
    ListedStructure structure;
    const std::string& file = options.files.front();
    const osg::NodePtr root = buildLikeImport(structure, file);
    if (!root) return 1;
    const DrawList list = collectDrawList(root);
    std::string error;
    if (list.items.empty()) {
        const QImage picture = textPicture(options.width, options.height,
                                           QStringLiteral("Nothing to draw: the imported scene shows no geometry"));
        if (!writePng(picture, options.pngPath, error)) return failed(error);
        out << "rendered " << file << ": nothing to draw (no shown geometry) -> " << options.pngPath << '\n';
        return 1;
    }
    const QImage picture = drawPicture(list, options.view, options.width, options.height, error);
    if (picture.isNull()) return failed(error);
    if (!writePng(picture, options.pngPath, error)) return failed(error);
    out << "rendered " << file << ": " << list.items.size() << " geometries, " << list.triangles << " triangles, ";
    if (list.lines > 0) out << list.lines << " lines, ";
    out << sideName(options.view) << " view, " << options.width << 'x' << options.height << " -> " << options.pngPath
        << '\n';
    return 0;
}

int runExport(const RunnerOptions& options, std::ostream& out) {
    applyHostOptions(options);
    ListedStructure structure;
    const std::string& file = options.files.front();
    const osg::NodePtr root = buildLikeImport(structure, file);
    if (!root) return 1;
    GltfCounts counts;
    std::string error;
    if (!writeGltf(root, userValuesByNode(structure), options.gltfPath, counts, error)) return failed(error);
    out << "exported " << file << ": " << counts.nodes << " nodes, " << counts.meshes << " meshes, " << counts.materials
        << " materials, " << counts.triangles << " triangles";
    if (counts.lines > 0) out << ", " << counts.lines << " lines";
    out << " -> " << options.gltfPath << '\n';
    return 0;
}

}  // namespace PlmxmlHost

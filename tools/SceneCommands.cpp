#include "tools/SceneCommands.h"

#include "tools/view/DrawList.h"
#include "tools/EntryExport.h"
#include "tools/EntryListing.h"
#include "tools/view/GltfExport.h"
#include "tools/HostSession.h"
#include "tools/view/HtmlPage.h"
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

/// The page of the imported scene: the glTF with the nodes the import left inactive, and the entries.
bool writePage(const std::string& file, ListedStructure& structure, const osg::NodePtr& root,
               const NodeExtras& extras, const std::string& path, GltfCounts& counts, std::string& error) {
    HtmlPageParts parts;
    parts.title = Kelo::Visualization::PLMXMLProductStructure::fileNamePart(file);
    if (!gltfBinaryWithInactive(root, extras, parts.glb, counts, error)) return false;
    parts.entriesJson = pageEntriesJson(structure, root);
    return writeHtmlPage(parts, viewerDirectory(), path, error);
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
    const NodeExtras extras = entryExtras(structure, file);
    GltfCounts counts;
    std::string error;
    if (!options.gltfPath.empty() && !writeGltf(root, extras, options.gltfPath, counts, error)) return failed(error);
    if (!options.htmlPath.empty()) {
        GltfCounts pageCounts;
        if (!writePage(file, structure, root, extras, options.htmlPath, pageCounts, error)) return failed(error);
        // The page's scene holds what the import switched off as well; a glTF written beside it
        // counts what it shows.
        if (options.gltfPath.empty()) counts = pageCounts;
    }
    out << "exported " << file << ": " << counts.nodes << " nodes, " << counts.meshes << " meshes, " << counts.materials
        << " materials, " << counts.triangles << " triangles";
    if (counts.lines > 0) out << ", " << counts.lines << " lines";
    out << " -> ";
    if (!options.gltfPath.empty()) out << options.gltfPath << (options.htmlPath.empty() ? "" : ", ");
    out << options.htmlPath << '\n';
    return 0;
}

}  // namespace PlmxmlHost

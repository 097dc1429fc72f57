/*
 * Turns imported scenes into files: a PNG picture, a glTF file or an HTML page. Both commands
 * expand the inputs, work out an output path for each, then hand forEachBuiltInput a lambda that
 * receives the built scene and the input's index. The lambda answers whether that input gave its
 * output, and the result of forEachBuiltInput becomes the command's status. Because the index
 * picks the path, the lists of inputs and outputs must keep the same order and length. Errors go
 * to standard error through failed(), and summary lines go to the given stream.
 */
#include "tools/SceneCommands.h"

#include "tools/InputFiles.h"
#include "tools/InputRun.h"
#include "tools/view/DrawList.h"
#include "tools/EntryExport.h"
#include "tools/EntryListing.h"
#include "tools/view/GltfExport.h"
#include "tools/HostSession.h"
#include "tools/view/HtmlPage.h"
#include "tools/view/Picture.h"

#include <sys/stat.h>

#include <iostream>

namespace PlmxmlHost {

namespace {

// Iso leaves the switch for the last return, so a value outside the enumeration also gets a name
// and the function cannot return nothing. A new side needs its own case here, or the summary line
// calls it "iso".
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

// Always answers false, so a lambda can report an error and give up on its input in one return
// statement.
bool failed(const std::string& error) {
    std::cerr << "plmxml-host: " << error << '\n';
    return false;
}

/// The page of the imported scene: the glTF with the nodes the import left inactive, and the entries.
bool writePage(const std::string& file, ListedStructure& structure, const osg::NodePtr& root,
               const NodeExtras& extras, const std::string& path, GltfCounts& counts, std::string& error) {
    HtmlPageParts parts;
    parts.title = Kelo::Visualization::PLMXMLProductStructure::fileNamePart(file);
    // The scene is encoded before the page is written, so a failure here leaves writeHtmlPage
    // uncalled and `error` holding the reason.
    if (!gltfBinaryWithInactive(root, extras, parts.glb, counts, error)) return false;
    parts.entriesJson = pageEntriesJson(structure, root);
    return writeHtmlPage(parts, viewerDirectory(), path, error);
}

/// The output of each input: the one named, or one per input in the output folder, made when
/// it is not there.
std::vector<std::string> outputsFor(const RunnerOptions& options, const std::vector<std::string>& inputs,
                                    const std::string& single, const std::string& extension) {
    // Without a folder the one path is repeated for each input, which keeps outputs[i] valid. It
    // may be empty, as in an export that names only a page.
    if (options.outputDir.empty()) return std::vector<std::string>(inputs.size(), single);
    ::mkdir(options.outputDir.c_str(), 0777);  // a folder that is not there yet; writing says why it cannot be
    return outputPathsFor(inputs, options.outputDir, extension);
}

/// After several inputs, one line of how many of them gave their output.
void closingLine(std::ostream& out, const char* done, std::size_t good, std::size_t total) {
    if (total > 1) out << done << ' ' << good << " of " << total << " files\n";
}

}  // namespace

int runRender(const RunnerOptions& options, std::ostream& out) {
    const std::vector<std::string> inputs = expandInputs(options.files);
    const std::vector<std::string> outputs = outputsFor(options, inputs, options.pngPath, ".png");
    std::size_t drawn = 0;
    const int status = forEachBuiltInput(options, inputs, out, [&](BuiltInput& input, ListedStructure&, std::size_t i) {
        if (!input.root) return false;
        const std::string& pngPath = outputs[i];
        const DrawList list = collectDrawList(input.root);
        std::string error;
        // A scene without geometry still gets a picture that says so, but the answer is false, so
        // it is not counted as drawn.
        if (list.items.empty()) {
            const QImage picture = textPicture(options.width, options.height,
                                               QStringLiteral("Nothing to draw: the imported scene shows no geometry"));
            if (!writePng(picture, pngPath, error)) return failed(error);
            out << "rendered " << input.file << ": nothing to draw (no shown geometry) -> " << pngPath << '\n';
            return false;
        }
        // A null image is how drawing reports failure; `error` then carries the reason.
        const QImage picture = drawPicture(list, options.view, options.width, options.height, error);
        if (picture.isNull()) return failed(error);
        if (!writePng(picture, pngPath, error)) return failed(error);
        out << "rendered " << input.file << ": " << list.items.size() << " geometries, " << list.triangles
            << " triangles, ";
        if (list.lines > 0) out << list.lines << " lines, ";
        out << sideName(options.view) << " view, " << options.width << 'x' << options.height << " -> " << pngPath
            << '\n';
        // Reached only once the PNG is written, so the closing line counts pictures that show a
        // scene.
        ++drawn;
        return true;
    });
    closingLine(out, "rendered", drawn, inputs.size());
    return status;
}

int runExport(const RunnerOptions& options, std::ostream& out) {
    const std::vector<std::string> inputs = expandInputs(options.files);
    // One file names its outputs (a glTF, a page or both); a folder takes one of a format per input.
    const bool many = !options.outputDir.empty();
    const std::string format = options.outputFormat.empty() ? "glb" : options.outputFormat;
    // An empty format gives the extension ".glb". Without a folder this list is not read below,
    // since both paths then come straight from the options.
    const std::vector<std::string> outputs = outputsFor(options, inputs, options.gltfPath, "." + format);
    std::size_t written = 0;
    const int status =
        forEachBuiltInput(options, inputs, out, [&](BuiltInput& input, ListedStructure& structure, std::size_t i) {
            if (!input.root) return false;
            // With a folder exactly one of the two paths is set: "html" fills htmlPath and leaves
            // gltfPath empty, and other formats do the reverse. An empty path means that output is
            // skipped.
            const std::string gltfPath = many ? (format == "html" ? std::string() : outputs[i]) : options.gltfPath;
            const std::string htmlPath = many ? (format == "html" ? outputs[i] : std::string()) : options.htmlPath;
            const NodeExtras extras = entryExtras(structure, input.file);
            GltfCounts counts;
            std::string error;
            // The glTF goes first: if it fails the page is not attempted, while a page that fails
            // leaves the finished glTF in place.
            if (!gltfPath.empty() && !writeGltf(input.root, extras, gltfPath, counts, error)) return failed(error);
            if (!htmlPath.empty()) {
                GltfCounts pageCounts;
                if (!writePage(input.file, structure, input.root, extras, htmlPath, pageCounts, error))
                    return failed(error);
                // The page's scene holds what the import switched off as well; a glTF written
                // beside it counts what it shows.
                if (gltfPath.empty()) counts = pageCounts;
            }
            out << "exported " << input.file << ": " << counts.nodes << " nodes, " << counts.meshes << " meshes, "
                << counts.materials << " distinct materials, " << counts.triangles << " triangles";
            if (counts.lines > 0) out << ", " << counts.lines << " lines";
            // An empty path prints as nothing, so the comma appears only when both outputs were
            // written.
            out << " -> " << gltfPath << (gltfPath.empty() || htmlPath.empty() ? "" : ", ") << htmlPath << '\n';
            // Counts inputs, not files: one that gave both a glTF and a page adds one.
            ++written;
            return true;
        });
    closingLine(out, "exported", written, inputs.size());
    return status;
}

}  // namespace PlmxmlHost

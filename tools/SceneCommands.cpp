#include "tools/SceneCommands.h"

#include "tools/InputFiles.h"
#include "tools/InputRun.h"
#include "tools/view/DrawList.h"
#include "tools/view/GltfExport.h"
#include "tools/view/Picture.h"

#include <sys/stat.h>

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

bool failed(const std::string& error) {
    std::cerr << "plmxml-host: " << error << '\n';
    return false;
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

/// The output of each input: the one named, or one per input in the output folder, made when
/// it is not there.
std::vector<std::string> outputsFor(const RunnerOptions& options, const std::vector<std::string>& inputs,
                                    const std::string& single, const std::string& extension) {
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
    const int status = forEachBuiltInput(options, inputs, out, [&](BuiltInput& input, BuiltStructure&, std::size_t i) {
        if (!input.root) return false;
        const std::string& pngPath = outputs[i];
        const DrawList list = collectDrawList(input.root);
        std::string error;
        if (list.items.empty()) {
            const QImage picture = textPicture(options.width, options.height,
                                               QStringLiteral("Nothing to draw: the imported scene shows no geometry"));
            if (!writePng(picture, pngPath, error)) return failed(error);
            out << "rendered " << input.file << ": nothing to draw (no shown geometry) -> " << pngPath << '\n';
            return false;
        }
        const QImage picture = drawPicture(list, options.view, options.width, options.height, error);
        if (picture.isNull()) return failed(error);
        if (!writePng(picture, pngPath, error)) return failed(error);
        out << "rendered " << input.file << ": " << list.items.size() << " geometries, " << list.triangles
            << " triangles, ";
        if (list.lines > 0) out << list.lines << " lines, ";
        out << sideName(options.view) << " view, " << options.width << 'x' << options.height << " -> " << pngPath
            << '\n';
        ++drawn;
        return true;
    });
    closingLine(out, "rendered", drawn, inputs.size());
    return status;
}

int runExport(const RunnerOptions& options, std::ostream& out) {
    const std::vector<std::string> inputs = expandInputs(options.files);
    const std::vector<std::string> outputs = outputsFor(options, inputs, options.gltfPath, ".glb");
    std::size_t written = 0;
    const int status =
        forEachBuiltInput(options, inputs, out, [&](BuiltInput& input, BuiltStructure& structure, std::size_t i) {
            if (!input.root) return false;
            GltfCounts counts;
            std::string error;
            if (!writeGltf(input.root, userValuesByNode(structure), outputs[i], counts, error)) return failed(error);
            out << "exported " << input.file << ": " << counts.nodes << " nodes, " << counts.meshes << " meshes, "
                << counts.materials << " distinct materials, " << counts.triangles << " triangles";
            if (counts.lines > 0) out << ", " << counts.lines << " lines";
            out << " -> " << outputs[i] << '\n';
            ++written;
            return true;
        });
    closingLine(out, "exported", written, inputs.size());
    return status;
}

}  // namespace PlmxmlHost

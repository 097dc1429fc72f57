#pragma once
#include "tools/view/ViewSide.h"

#include <optional>
#include <string>
#include <vector>

namespace PlmxmlHost {

/// What the command line asks of the runner.
struct RunnerOptions {
    enum class Command { Import, Dialog, Entries, Render, Export, Help };
    enum class Output { Tree, Summary, Json };

    Command command = Command::Help;
    Output output = Output::Tree;
    std::string pluginPath;  ///< "" for the library built beside the runner
    bool importReferencedFiles = true;
    bool uberMaterials = false;
    std::optional<std::string> mbOptions;
    unsigned threads = 0;  ///< the threads the host reads geometry with; 0 for the host's default
    std::vector<std::string> files;
    std::string pngPath;   ///< render: the picture to write
    std::string gltfPath;  ///< export: the glTF file to write (".glb" or ".gltf")
    std::string htmlPath;  ///< export: the HTML page to write (".html" or ".htm")
    int width = 1024;      ///< render: the picture's size in pixels
    int height = 768;
    ViewSide view = ViewSide::Iso;
};

/// Reads the arguments after the program name; on a usage error answers nothing and sets `error`.
std::optional<RunnerOptions> parseArguments(const std::vector<std::string>& arguments, std::string& error);

/// The usage text, ending in a line break.
std::string usageText();

}  // namespace PlmxmlHost

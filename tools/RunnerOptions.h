#pragma once
#include "tools/view/ViewSide.h"

#include <optional>
#include <string>
#include <vector>

namespace PlmxmlHost {

/// What the command line asks of the runner.
struct RunnerOptions {
    enum class Command { Import, Dialog, Entries, Info, Render, Export, Help, Version };
    enum class Output { Tree, Summary, Json };

    Command command = Command::Help;
    /// Help: the command whose help is asked for; Help itself for the runner's overview.
    Command helpTopic = Command::Help;
    Output output = Output::Tree;
    std::string pluginPath;  ///< "" for the library built beside the runner
    bool importReferencedFiles = true;
    bool uberMaterials = false;
    bool strict = false;  ///< exit 1 also for missing or refused geometry files and logged warnings
    std::optional<std::string> mbOptions;
    unsigned threads = 0;  ///< the threads the host reads geometry with; 0 for the host's default
    std::vector<std::string> files;
    std::string pngPath;    ///< render: the picture to write
    std::string gltfPath;   ///< export: the glTF file to write (".glb" or ".gltf")
    std::string htmlPath;   ///< export: the HTML page to write (".html" or ".htm")
    std::string outputDir;  ///< render, export: the folder of one output per input, named after it
    std::string outputFormat;  ///< export with an output folder: "glb", "gltf" or "html"; "" for glb
    int width = 1024;       ///< render: the picture's size in pixels
    int height = 768;
    ViewSide view = ViewSide::Iso;
};

/// Reads the arguments after the program name; on a usage error answers nothing and sets `error`.
std::optional<RunnerOptions> parseArguments(const std::vector<std::string>& arguments, std::string& error);

/// The runner's overview (every command in one line, the options they share), ending in a line
/// break; for a command, that command's own help.
std::string usageText(RunnerOptions::Command topic = RunnerOptions::Command::Help);

/// The one line a usage error prints: the error and where help is, that of the command the
/// arguments name when they name one.
std::string usageErrorLine(const std::vector<std::string>& arguments, const std::string& error);

}  // namespace PlmxmlHost

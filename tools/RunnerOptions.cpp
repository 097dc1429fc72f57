#include "tools/RunnerOptions.h"

#include <cctype>
#include <cstdlib>

namespace PlmxmlHost {

std::string usageText() {
    return "usage: plmxml-host [--plugin PATH] import [OPTIONS] FILE...\n"
           "       plmxml-host [--plugin PATH] dialog [OPTIONS]\n"
           "       plmxml-host entries [--json] [--no-referenced-files] [--uber-materials] [--mb-options TEXT]\n"
           "                           [--threads N] FILE\n"
           "       plmxml-host render [--size WxH] [--view SIDE] [IMPORT OPTIONS] --png OUT.png FILE\n"
           "       plmxml-host export [IMPORT OPTIONS] --gltf OUT.glb|OUT.gltf FILE\n"
           "       plmxml-host export [IMPORT OPTIONS] --html OUT.html FILE\n"
           "\n"
           "  import    asks the plug-in to import each FILE (one import request per file), then prints\n"
           "            the imported scene; exit status 0 when every file was imported, 1 otherwise\n"
           "  dialog    runs the plug-in's interactive import (a file dialog), then prints the scene\n"
           "  entries   builds the product structure of FILE as an import does and lists its entries\n"
           "  render    imports FILE as the host does and draws the scene to a PNG picture; exit status 1\n"
           "            when the file does not import or the scene shows nothing\n"
           "  export    imports FILE as the host does and writes the scene as glTF 2.0: binary for\n"
           "            \".glb\", JSON with a \".bin\" beside it for \".gltf\"; or as one HTML page that shows\n"
           "            it with its structure in a browser (three.js from scripts/install-viewer)\n"
           "\n"
           "options:\n"
           "  --json                  the scene (or the entries) as one JSON document\n"
           "  --summary               only the closing summary (import, dialog)\n"
           "  --no-referenced-files   the host's \"import referenced files\" option off\n"
           "  --uber-materials        the host's uber-material option on\n"
           "  --mb-options TEXT       the scene-file handler's option text for \"mb\"\n"
           "  --threads N             the threads the host reads geometry files with, 1 to 1024 (default: as\n"
           "                          many as the machine runs at once; 1 reads every file in the importing one)\n"
           "  --png OUT.png           render: the picture to write\n"
           "  --size WxH              render: the picture's size in pixels (default 1024x768)\n"
           "  --view SIDE             render: iso, front, back, left, right, top or bottom (default iso)\n"
           "  --gltf OUT              export: the file to write, ending in .glb or .gltf\n"
           "  --html OUT              export: the page to write, ending in .html or .htm\n"
           "  --plugin PATH           the plug-in library to load (default: the one installed or built with the "
           "runner)\n"
           "  --help                  this text\n";
}

namespace {

constexpr int largestPicture = 16384;
constexpr unsigned mostThreads = 1024;

/// A count from 1 to mostThreads, in decimal digits.
bool parseThreads(const std::string& text, unsigned& threads) {
    if (text.empty() || text.size() > 4) return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    threads = unsigned(std::atoi(text.c_str()));
    return threads >= 1 && threads <= mostThreads;
}

/// "WxH" with both numbers from 1 to largestPicture.
bool parseSize(const std::string& text, int& width, int& height) {
    const std::size_t x = text.find('x');
    if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return false;
    auto number = [](const std::string& digits, int& value) {
        if (digits.empty() || digits.size() > 5) return false;
        for (char c : digits)
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        value = std::atoi(digits.c_str());
        return value >= 1 && value <= largestPicture;
    };
    return number(text.substr(0, x), width) && number(text.substr(x + 1), height);
}

bool endsWithNoCase(const std::string& text, const std::string& suffix) {
    if (text.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - suffix.size() + i])) != suffix[i]) return false;
    return true;
}

}  // namespace

std::optional<RunnerOptions> parseArguments(const std::vector<std::string>& arguments, std::string& error) {
    RunnerOptions options;
    bool haveCommand = false;
    bool optionsEnded = false;
    bool json = false;
    bool summary = false;
    bool pictureOptions = false;  // --size or --view given
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool isOption = !optionsEnded && argument.size() > 1 && argument[0] == '-';
        if (isOption) {
            if (argument == "--") {
                optionsEnded = true;
            } else if (argument == "--help" || argument == "-h") {
                options.command = RunnerOptions::Command::Help;
                return options;
            } else if (argument == "--plugin" || argument == "--mb-options" || argument == "--png" ||
                       argument == "--gltf" || argument == "--html" || argument == "--size" || argument == "--view" ||
                       argument == "--threads") {
                if (i + 1 >= arguments.size()) {
                    error = argument + " needs a value";
                    return std::nullopt;
                }
                const std::string& value = arguments[++i];
                if (argument == "--plugin") {
                    options.pluginPath = value;
                } else if (argument == "--mb-options") {
                    options.mbOptions = value;
                } else if (argument == "--png") {
                    options.pngPath = value;
                } else if (argument == "--gltf") {
                    options.gltfPath = value;
                } else if (argument == "--html") {
                    options.htmlPath = value;
                } else if (argument == "--threads") {
                    if (!parseThreads(value, options.threads)) {
                        error = "--threads takes a count from 1 to " + std::to_string(mostThreads) + ", not '" + value +
                                "'";
                        return std::nullopt;
                    }
                } else if (argument == "--size") {
                    pictureOptions = true;
                    if (!parseSize(value, options.width, options.height)) {
                        error = "--size takes WxH, each from 1 to " + std::to_string(largestPicture) + ", not '" +
                                value + "'";
                        return std::nullopt;
                    }
                } else {
                    pictureOptions = true;
                    const std::optional<ViewSide> side = viewSideNamed(value);
                    if (!side) {
                        error = "--view takes iso, front, back, left, right, top or bottom, not '" + value + "'";
                        return std::nullopt;
                    }
                    options.view = *side;
                }
            } else if (argument == "--json") {
                json = true;
            } else if (argument == "--summary") {
                summary = true;
            } else if (argument == "--no-referenced-files") {
                options.importReferencedFiles = false;
            } else if (argument == "--uber-materials") {
                options.uberMaterials = true;
            } else {
                error = "unknown option '" + argument + "'";
                return std::nullopt;
            }
            continue;
        }
        if (!haveCommand) {
            haveCommand = true;
            if (argument == "import")
                options.command = RunnerOptions::Command::Import;
            else if (argument == "dialog")
                options.command = RunnerOptions::Command::Dialog;
            else if (argument == "entries")
                options.command = RunnerOptions::Command::Entries;
            else if (argument == "render")
                options.command = RunnerOptions::Command::Render;
            else if (argument == "export")
                options.command = RunnerOptions::Command::Export;
            else if (argument == "help")
                options.command = RunnerOptions::Command::Help;
            else {
                error = "unknown command '" + argument + "'";
                return std::nullopt;
            }
            continue;
        }
        options.files.push_back(argument);
    }

    if (!haveCommand) {
        error = "no command given";
        return std::nullopt;
    }
    if (json && summary) {
        error = "--json and --summary exclude each other";
        return std::nullopt;
    }
    options.output = json      ? RunnerOptions::Output::Json
                     : summary ? RunnerOptions::Output::Summary
                               : RunnerOptions::Output::Tree;
    switch (options.command) {
    case RunnerOptions::Command::Import:
        if (options.files.empty()) error = "import needs at least one FILE";
        break;
    case RunnerOptions::Command::Dialog:
        if (!options.files.empty()) error = "dialog takes no FILE; the dialog asks for them";
        break;
    case RunnerOptions::Command::Entries:
        if (options.files.size() != 1)
            error = "entries needs exactly one FILE";
        else if (summary)
            error = "entries has no --summary";
        break;
    case RunnerOptions::Command::Render:
        if (options.files.size() != 1)
            error = "render needs exactly one FILE";
        else if (options.pngPath.empty())
            error = "render needs --png OUT.png";
        break;
    case RunnerOptions::Command::Export:
        if (options.files.size() != 1)
            error = "export needs exactly one FILE";
        else if (options.gltfPath.empty() && options.htmlPath.empty())
            error = "export needs --gltf OUT.glb, --gltf OUT.gltf or --html OUT.html";
        else if (!options.gltfPath.empty() && !endsWithNoCase(options.gltfPath, ".glb") &&
                 !endsWithNoCase(options.gltfPath, ".gltf"))
            error = "--gltf takes a name ending in .glb or .gltf, not '" + options.gltfPath + "'";
        else if (!options.htmlPath.empty() && !endsWithNoCase(options.htmlPath, ".html") &&
                 !endsWithNoCase(options.htmlPath, ".htm"))
            error = "--html takes a name ending in .html or .htm, not '" + options.htmlPath + "'";
        break;
    case RunnerOptions::Command::Help:
        break;
    }
    const bool draws = options.command == RunnerOptions::Command::Render;
    const bool exports = options.command == RunnerOptions::Command::Export;
    if (error.empty() && (draws || exports) && (json || summary))
        error = std::string(draws ? "render" : "export") + " prints one summary line; it has no --json or --summary";
    if (error.empty() && !draws && (pictureOptions || !options.pngPath.empty()))
        error = "--png, --size and --view belong to render";
    if (error.empty() && !exports && (!options.gltfPath.empty() || !options.htmlPath.empty()))
        error = "--gltf and --html belong to export";
    if (!error.empty()) return std::nullopt;
    return options;
}

}  // namespace PlmxmlHost

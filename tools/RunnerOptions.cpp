#include "tools/RunnerOptions.h"

namespace PlmxmlHost {

std::string usageText() {
    return "usage: plmxml-host [--plugin PATH] import [OPTIONS] FILE...\n"
           "       plmxml-host [--plugin PATH] dialog [OPTIONS]\n"
           "       plmxml-host entries [--json] [--no-referenced-files] [--uber-materials] [--mb-options TEXT] FILE\n"
           "\n"
           "  import    asks the plug-in to import each FILE (one import request per file), then prints\n"
           "            the imported scene; exit status 0 when every file was imported, 1 otherwise\n"
           "  dialog    runs the plug-in's interactive import (a file dialog), then prints the scene\n"
           "  entries   builds the product structure of FILE as an import does and lists its entries\n"
           "\n"
           "options:\n"
           "  --json                  the scene (or the entries) as one JSON document\n"
           "  --summary               only the closing summary (import, dialog)\n"
           "  --no-referenced-files   the host's \"import referenced files\" option off\n"
           "  --uber-materials        the host's uber-material option on\n"
           "  --mb-options TEXT       the scene-file handler's option text for \"mb\"\n"
           "  --plugin PATH           the plug-in library to load (default: the one built beside the runner)\n"
           "  --help                  this text\n";
}

std::optional<RunnerOptions> parseArguments(const std::vector<std::string>& arguments, std::string& error) {
    RunnerOptions options;
    bool haveCommand = false;
    bool optionsEnded = false;
    bool json = false;
    bool summary = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool isOption = !optionsEnded && argument.size() > 1 && argument[0] == '-';
        if (isOption) {
            if (argument == "--") {
                optionsEnded = true;
            } else if (argument == "--help" || argument == "-h") {
                options.command = RunnerOptions::Command::Help;
                return options;
            } else if (argument == "--plugin" || argument == "--mb-options") {
                if (i + 1 >= arguments.size()) {
                    error = argument + " needs a value";
                    return std::nullopt;
                }
                (argument == "--plugin" ? options.pluginPath : options.mbOptions.emplace()) = arguments[++i];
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
            if (argument == "import") options.command = RunnerOptions::Command::Import;
            else if (argument == "dialog") options.command = RunnerOptions::Command::Dialog;
            else if (argument == "entries") options.command = RunnerOptions::Command::Entries;
            else if (argument == "help") options.command = RunnerOptions::Command::Help;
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
    options.output = json ? RunnerOptions::Output::Json : summary ? RunnerOptions::Output::Summary
                                                                  : RunnerOptions::Output::Tree;
    switch (options.command) {
    case RunnerOptions::Command::Import:
        if (options.files.empty()) error = "import needs at least one FILE";
        break;
    case RunnerOptions::Command::Dialog:
        if (!options.files.empty()) error = "dialog takes no FILE; the dialog asks for them";
        break;
    case RunnerOptions::Command::Entries:
        if (options.files.size() != 1) error = "entries needs exactly one FILE";
        else if (summary) error = "entries has no --summary";
        break;
    case RunnerOptions::Command::Help:
        break;
    }
    if (!error.empty()) return std::nullopt;
    return options;
}

}  // namespace PlmxmlHost

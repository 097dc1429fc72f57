/*
 * Turns the words of the command line into a RunnerOptions, or into one error text, and holds the
 * help texts that go with them. parseArguments makes a single pass that stores options, the
 * command and the files, and only then checks what fits together, so options may stand before or
 * after the command. takesValue is shared by the parser, its search for a help topic and
 * usageErrorLine, so that they agree on which words are values and not commands. The command table
 * serves lookups in both directions.
 */
#include "tools/RunnerOptions.h"

#include <cctype>
#include <cstdlib>

namespace PlmxmlHost {

namespace {

using Command = RunnerOptions::Command;

// parseSize and its error message both use this limit. It has five digits, which is also the
// longest number parseSize accepts, so a larger limit may need that length raised too.
constexpr int largestPicture = 16384;
// The help text below states 1024 in words of its own, and parseThreads accepts at most four
// digits; both must follow a change here.
constexpr unsigned mostThreads = 1024;

// Appended to the help of each command that imports. These shared blocks end with a line break, so
// they can be joined in any order.
const char* const importOptionsText =
    "  --no-referenced-files   the host's \"import referenced files\" option off: no geometry is read\n"
    "  --uber-materials        the host's uber-material option on\n"
    "  --mb-options TEXT       the scene-file handler's option text for \"mb\"\n"
    "  --threads N             the threads geometry files are read with, 1 to 1024 (default: as many as\n"
    "                          the machine runs at once; 1 reads every file in the importing one)\n"
    "  --plugin PATH           the plug-in library to load (default: the one built or installed with the runner)\n";

const char* const strictText =
    "  --strict                exit status 1 also when a geometry file is missing or refused, or the\n"
    "                          import logged a warning\n";

const char* const summaryText =
    "  --json                  the whole run as one JSON document (tools/README.md gives its form)\n"
    "  --summary               the closing summary alone, and of the host log its warnings and errors\n";

const char* const inputsText =
    "\nFILE is a PLM XML file (.plmxml, .xml) or a geometry file alone (.jt, .wrl, .vrml), which is\n"
    "taken as the one representation of one part.\n";

// Pairs the word typed on the command line with its command.
struct CommandName {
    const char* name;
    Command command;
};
// A new command needs a row here to be recognised at all, and a case in usageText and in the
// checks of parseArguments.
const CommandName commandNames[] = {{"import", Command::Import}, {"dialog", Command::Dialog},
                                    {"entries", Command::Entries}, {"info", Command::Info},
                                    {"render", Command::Render},   {"export", Command::Export},
                                    {"help", Command::Help},       {"version", Command::Version}};

const char* nameOf(Command command) {
    for (const CommandName& c : commandNames)
        if (c.command == command) return c.name;
    // Reached only for a value without a row in the table.
    return "help";
}

// The match is exact and case counts: "Import" is not a command.
std::optional<Command> commandNamed(const std::string& word) {
    for (const CommandName& c : commandNames)
        if (word == c.name) return c.command;
    return std::nullopt;
}

/// A count from 1 to mostThreads, in decimal digits.
bool parseThreads(const std::string& text, unsigned& threads) {
    // Four characters are enough for 1024 and keep atoi far from overflow. Leading zeros count
    // towards them: "0004" is 4, "00004" is refused.
    if (text.empty() || text.size() > 4) return false;
    // Checked one by one because atoi would accept a sign or leading spaces and ignore trailing
    // text, reading "4x" as 4.
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    // Written before the range check, so after "2000" the caller's variable holds 2000 although
    // the answer is false; parseArguments then drops the whole result.
    threads = unsigned(std::atoi(text.c_str()));
    return threads >= 1 && threads <= mostThreads;
}

/// "WxH" with both numbers from 1 to largestPicture.
bool parseSize(const std::string& text, int& width, int& height) {
    // Splits at the first lower-case x: "1024x768" gives "1024" and "768". A second x ends up in
    // the height and fails its digit check.
    const std::size_t x = text.find('x');
    // Refuses a missing x and an empty side, as in "x768" or "1024x".
    if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return false;
    auto number = [](const std::string& digits, int& value) {
        // Five digits cannot overflow an int; "99999" gets through here and is refused by the
        // range check below.
        if (digits.empty() || digits.size() > 5) return false;
        for (char c : digits)
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        value = std::atoi(digits.c_str());
        return value >= 1 && value <= largestPicture;
    };
    // The width is stored before the height is looked at, so on failure it may already have
    // changed.
    return number(text.substr(0, x), width) && number(text.substr(x + 1), height);
}

// Only the text is folded to lower case, so the suffix must be given in lower case: "OUT.GLB" ends
// with ".glb".
bool endsWithNoCase(const std::string& text, const std::string& suffix) {
    if (text.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - suffix.size() + i])) != suffix[i]) return false;
    return true;
}

// Options that use up the next word. An option added here also needs its own branch in
// parseArguments, where the last branch treats what is left as --view. One that is parsed with a
// value but not listed here would have that value taken for a command by the other two searches.
bool takesValue(const std::string& option) {
    return option == "--plugin" || option == "--mb-options" || option == "--png" || option == "--gltf" || option == "--html" || option == "--format" ||
           option == "--size" || option == "--view" || option == "--threads" || option == "-o" ||
           option == "--output";
}

}  // namespace

// The first literal of each joined text is wrapped in std::string, since two plain literals or
// pointers cannot be added with +.
std::string usageText(Command topic) {
    switch (topic) {
    case Command::Import:
        return std::string("usage: plmxml-host import [--json | --summary] [--strict] [IMPORT OPTIONS] FILE...\n"
                           "\n"
                           "Asks the plug-in to import each FILE, one import request per file, and prints the\n"
                           "imported scene as a tree with a closing summary (--summary: the summary alone, and of\n"
                           "the host log its warnings and errors; --json: the whole run as one JSON document).\n"
                           "Exit status 0 when every file was imported, 1 when one was not, 2 for a usage error.\n") +
               inputsText + "\noptions:\n" + summaryText + strictText + importOptionsText;
    case Command::Dialog:
        return std::string("usage: plmxml-host dialog [--json | --summary] [IMPORT OPTIONS]\n"
                           "\n"
                           "Runs the plug-in's interactive import (the real file dialog; needs a display), then\n"
                           "prints the scene as import does.\n"
                           "\noptions:\n") +
               summaryText + importOptionsText;
    case Command::Entries:
        return std::string("usage: plmxml-host entries [--json] [IMPORT OPTIONS] FILE\n"
                           "\n"
                           "Builds the product structure of FILE as an import does and lists its entries in id\n"
                           "order: names, load states, child ids, transforms, user data.\n"
                           "\noptions:\n"
                           "  --json                  the entries as one JSON array\n") +
               importOptionsText;
    case Command::Info:
        return std::string("usage: plmxml-host info [--json] [--strict] [IMPORT OPTIONS] FILE|FOLDER...\n"
                           "\n"
                           "Says what each file is and what its import would give, without printing the scene:\n"
                           "the PLM XML version and the structure's source (instance graph or product view), the\n"
                           "document's instances, parts, occurrences and representations, the geometry files\n"
                           "(read, missing, refused; by format and JT version), the units, the bounding box in\n"
                           "millimetres, the triangles placed and distinct, and the materials. With\n"
                           "--no-referenced-files no geometry is read: the structure's part only. A FOLDER stands\n"
                           "for the files directly in it. Exit status 1 when a file does not import.\n") +
               inputsText +
               "\noptions:\n"
               "  --json                  every file's facts in one JSON document\n" +
               strictText + importOptionsText;
    case Command::Render:
        return std::string(
                   "usage: plmxml-host render [--size WxH] [--view SIDE] [--strict] [IMPORT OPTIONS]\n"
                   "                          (--png OUT.png FILE | -o DIR FILE|FOLDER...)\n"
                   "\n"
                   "Imports each FILE as the host does and draws its scene to a PNG picture; with -o, one\n"
                   "picture per input in DIR, named after it (car.plmxml: DIR/car.png). A file that fails\n"
                   "is reported and the others go on; exit status 1 when one did not import or showed\n"
                   "nothing.\n") +
               inputsText +
               "\noptions:\n"
               "  --png OUT.png           the picture to write (one FILE)\n"
               "  -o, --output DIR        the folder to write one picture per input into\n"
               "  --size WxH              the picture's size in pixels (default 1024x768)\n"
               "  --view SIDE             iso, front, back, left, right, top or bottom (default iso)\n" +
               strictText + importOptionsText;
    case Command::Export:
        return std::string("usage: plmxml-host export [--strict] [IMPORT OPTIONS]\n"
                           "                          (--gltf OUT.glb|OUT.gltf | --html OUT.html) FILE\n"
                           "       plmxml-host export [--strict] [IMPORT OPTIONS] [--format glb|gltf|html] -o DIR "
                           "FILE|FOLDER...\n"
                           "\n"
                           "Imports each FILE as the host does and writes its scene as glTF 2.0: binary for .glb,\n"
                           "JSON with a .bin beside it for .gltf; or as one HTML page that shows it with its\n"
                           "structure in any browser (three.js, from scripts/install-viewer). With -o, one file\n"
                           "per input in DIR, named after it (--format: glb unless told). A file that fails is\n"
                           "reported and the others go on; exit status 1 when one did not import or could not\n"
                           "be written.\n") +
               inputsText +
               "\noptions:\n"
               "  --gltf OUT              the file to write, ending in .glb or .gltf (one FILE)\n"
               "  --html OUT              the page to write, ending in .html or .htm (one FILE)\n"
               "  -o, --output DIR        the folder to write one file per input into\n"
               "  --format FORMAT         with -o: glb, gltf or html (default glb)\n" +
               strictText + importOptionsText;
    // Neither has a text of its own; both leave the switch for the general one below.
    case Command::Help:
    case Command::Version:
        break;
    }
    return "usage: plmxml-host [--plugin PATH] COMMAND [OPTIONS] FILE...\n"
           "\n"
           "  import FILE...     imports each file through the plug-in and prints the scene\n"
           "  info FILE...       what each file is and holds: version, counts, geometry files, box\n"
           "  render FILE...     draws the scene to a PNG picture\n"
           "  export FILE...     writes the scene as glTF 2.0\n"
           "  entries FILE       lists the product structure's entries\n"
           "  dialog             the plug-in's interactive import (needs a display)\n"
           "\n"
           "  --help             this text; plmxml-host COMMAND --help: the command's own\n"
           "  --version          the runner's version and the plug-in's\n";
}

// Finds the command again from the raw words, because a failed parse hands back no options. The
// hint then names that command's help: for "render --size 5 a.jt" it is "plmxml-host render
// --help".
std::string usageErrorLine(const std::vector<std::string>& arguments, const std::string& error) {
    std::string help = "plmxml-host --help";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // Skips the value too, so that in "--plugin import render" the word import is not mistaken
        // for the command.
        if (takesValue(arguments[i])) {
            ++i;
            continue;
        }
        if (arguments[i] == "--") break;
        if (!arguments[i].empty() && arguments[i][0] == '-') continue;
        const std::optional<Command> command = commandNamed(arguments[i]);
        // An unknown word, help and version keep the general hint.
        if (command && *command != Command::Help && *command != Command::Version)
            help = std::string("plmxml-host ") + nameOf(*command) + " --help";
        // Only the first plain word can be the command; the later ones are files.
        break;
    }
    return "plmxml-host: " + error + " (see '" + help + "')\n";
}

// The error must be empty on entry: the checks after the loop take any text in it as a failure
// already found. On success the options are complete and consistent with the command; on failure
// nothing is returned and error holds one message, without the program's name, which
// usageErrorLine adds. No file is opened or looked for here.
std::optional<RunnerOptions> parseArguments(const std::vector<std::string>& arguments, std::string& error) {
    RunnerOptions options;
    bool haveCommand = false;
    bool optionsEnded = false;
    // Only noted during the pass and judged after it, so their order on the command line does not
    // matter.
    bool json = false;
    bool summary = false;
    // Needed as a separate flag because the stored size and view do not tell whether they were
    // given: "--size 1024x768" asks for what is the default anyway.
    bool pictureOptions = false;  // --size or --view given
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" and an empty word are not options, and after "--" no word is, so a file whose
        // name begins with a dash can still be given.
        const bool isOption = !optionsEnded && argument.size() > 1 && argument[0] == '-';
        if (isOption) {
            if (argument == "--") {
                // Ends the options only; if no command has come yet, the next word is still taken
                // as the command.
                optionsEnded = true;
            } else if (argument == "--help" || argument == "-h") {
                // The help of the command named before or after it, else the overview.
                options.helpTopic = haveCommand ? options.command : Command::Help;
                // Runs only when no command came before: "render --help" is settled already, while
                // "--help render" looks ahead. Values are stepped over, so "--help --size 10x10
                // render" still finds render.
                for (std::size_t j = i + 1; !haveCommand && j < arguments.size(); ++j) {
                    if (takesValue(arguments[j])) {
                        ++j;
                    } else if (arguments[j].empty() || arguments[j][0] != '-') {
                        options.helpTopic = commandNamed(arguments[j]).value_or(Command::Help);
                        break;
                    }
                }
                // Version can get here from "--version --help" or "--help version"; it has no help
                // text of its own.
                if (options.helpTopic == Command::Version) options.helpTopic = Command::Help;
                // Set after the topic has been taken from the command. Returning at once means
                // that nothing after --help is checked, so help is shown even when the rest of the
                // line is wrong.
                options.command = Command::Help;
                return options;
            } else if (argument == "--version") {
                // Replaces a command already given and counts as one itself, so in "--version
                // import" the word import becomes a file and is refused after the loop.
                options.command = Command::Version;
                haveCommand = true;
            } else if (takesValue(argument)) {
                // Whatever stands next is the value, even with a leading dash: "--mb-options
                // --json" stores "--json" as the text. Only the end of the line counts as missing.
                if (i + 1 >= arguments.size()) {
                    error = argument + " needs a value";
                    return std::nullopt;
                }
                // Moves the index past the value, so that the loop does not read it as a command
                // or file. When an option is repeated, the later value replaces the earlier one.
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
                } else if (argument == "--format") {
                    // Kept as typed; the checks for export look at it once the command and the
                    // output folder are known.
                    options.outputFormat = value;
                } else if (argument == "-o" || argument == "--output") {
                    // The checks below take an empty folder as "-o not given", so an empty value
                    // has to be refused here, where it can still be told apart.
                    if (value.empty()) {
                        error = argument + " needs a folder";
                        return std::nullopt;
                    }
                    options.outputDir = value;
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
                    // Only --view is left of the options that take a value.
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
            } else if (argument == "--strict") {
                options.strict = true;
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
        // The first plain word is the command; from then on plain words are files, even one
        // spelled like a command.
        if (!haveCommand) {
            haveCommand = true;
            const std::optional<Command> command = commandNamed(argument);
            if (!command) {
                error = "unknown command '" + argument + "'";
                return std::nullopt;
            }
            options.command = *command;
            continue;
        }
        options.files.push_back(argument);
    }

    // Reached with no words at all or with options only.
    if (!haveCommand) {
        error = "no command given";
        return std::nullopt;
    }
    // Returns before the checks of the other options, so those given beside --version are accepted
    // and have no effect.
    if (options.command == Command::Version) {
        if (!options.files.empty()) error = "--version takes no FILE";
        if (!error.empty()) return std::nullopt;
        return options;
    }
    if (json && summary) {
        error = "--json and --summary exclude each other";
        return std::nullopt;
    }
    options.output = json      ? RunnerOptions::Output::Json
                     : summary ? RunnerOptions::Output::Summary
                               : RunnerOptions::Output::Tree;
    const bool draws = options.command == Command::Render;
    const bool exports = options.command == Command::Export;
    // Counts the words given, so a folder is one input here however many files it holds.
    const bool several = options.files.size() > 1;
    // Checks what each command needs. Within a case the first fault found gives the message, so
    // the missing FILE comes before finer points.
    switch (options.command) {
    case Command::Import:
        if (options.files.empty()) error = "import needs at least one FILE";
        break;
    case Command::Dialog:
        if (!options.files.empty()) error = "dialog takes no FILE; the dialog asks for them";
        break;
    case Command::Entries:
        // Exactly one, unlike import and info, which take a list.
        if (options.files.size() != 1)
            error = "entries needs exactly one FILE";
        else if (summary)
            error = "entries has no --summary";
        break;
    case Command::Info:
        if (options.files.empty())
            error = "info needs at least one FILE";
        else if (summary)
            error = "info has no --summary; it prints no scene";
        break;
    case Command::Render:
        // The two empty() answers are equal when both outputs are given or neither is, so exactly
        // one of --png and -o passes. Several files then need the folder, since a single picture
        // name cannot serve them all.
        if (options.files.empty())
            error = "render needs at least one FILE";
        else if (options.pngPath.empty() == options.outputDir.empty())
            error = "render needs either --png OUT.png or -o DIR";
        else if (several && options.outputDir.empty())
            error = "render of several files needs -o DIR, not --png";
        break;
    case Command::Export: {
        // Says whether an output file was named. The comparison below fails when this and -o are
        // both present or both absent. The endings are checked only for names that were given, and
        // --format only counts with -o, because a named file shows its format by its ending.
        const bool named = !options.gltfPath.empty() || !options.htmlPath.empty();
        if (options.files.empty())
            error = "export needs at least one FILE";
        else if (named == !options.outputDir.empty())
            error = "export needs either --gltf OUT.glb (or OUT.gltf), --html OUT.html, or -o DIR";
        else if (several && options.outputDir.empty())
            error = "export of several files needs -o DIR, not --gltf or --html";
        else if (!options.gltfPath.empty() && !endsWithNoCase(options.gltfPath, ".glb") &&
                 !endsWithNoCase(options.gltfPath, ".gltf"))
            error = "--gltf takes a name ending in .glb or .gltf, not '" + options.gltfPath + "'";
        else if (!options.htmlPath.empty() && !endsWithNoCase(options.htmlPath, ".html") &&
                 !endsWithNoCase(options.htmlPath, ".htm"))
            error = "--html takes a name ending in .html or .htm, not '" + options.htmlPath + "'";
        else if (!options.outputFormat.empty() && options.outputDir.empty())
            error = "--format goes with -o DIR";
        else if (!options.outputFormat.empty() && options.outputFormat != "glb" && options.outputFormat != "gltf" &&
                 options.outputFormat != "html")
            error = "--format takes glb, gltf or html, not '" + options.outputFormat + "'";
        break;
    }
    case Command::Help:
        // "help render" arrives with render as its first file; an unknown word gives the general
        // help, not an error.
        options.helpTopic = options.files.empty() ? Command::Help : commandNamed(options.files.front()).value_or(Command::Help);
        if (options.helpTopic == Command::Version) options.helpTopic = Command::Help;
        // The words were topics and not inputs, so they must not remain as files. Unlike --help,
        // this form still goes through the checks below.
        options.files.clear();
        break;
    case Command::Version:
        break;
    }
    // From here on come the options that do not belong to the command. Each check asks for an
    // empty error first, so the message found earliest is the one reported.
    if (error.empty() && (draws || exports) && (json || summary))
        error = std::string(draws ? "render" : "export") + " prints one summary line per file; it has no --json or --summary";
    // The flag covers --size and --view, and the path covers --png.
    if (error.empty() && !draws && (pictureOptions || !options.pngPath.empty()))
        error = "--png, --size and --view belong to render";
    if (error.empty() && !exports && (!options.gltfPath.empty() || !options.htmlPath.empty()))
        error = "--gltf and --html belong to export";
    // For export the format was already checked in its case above.
    if (error.empty() && !exports && !options.outputFormat.empty()) error = "--format belongs to export";
    if (error.empty() && !draws && !exports && !options.outputDir.empty()) error = "-o belongs to render and export";
    // These two have no --strict in their help texts either.
    if (error.empty() && options.strict &&
        (options.command == Command::Dialog || options.command == Command::Entries))
        error = "--strict belongs to import, info, render and export";
    // The single exit for what the switch and the checks after it found.
    if (!error.empty()) return std::nullopt;
    return options;
}

}  // namespace PlmxmlHost

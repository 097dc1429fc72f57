// plmxml-host: a small stand-in host that loads the PLM XML import plug-in by path and drives it
// through the host's own mechanisms (import request messages, the module's meta-object).
#include "platform/host/znLog.h"
#include "platform/host/znNodeUtils.h"
#include "platform/host/znScenegraph.h"
#include "tools/PlatformCheck.h"
#include "tools/EntryListing.h"
#include "tools/FileInfo.h"
#include "tools/FileLog.h"
#include "tools/HostSession.h"
#include "tools/ImportReport.h"
#include "tools/InputFiles.h"
#include "tools/InputRun.h"
#include "tools/PluginLibrary.h"
#include "tools/ProgressLine.h"
#include "tools/RunnerOptions.h"
#include "tools/SceneCommands.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QString>
#include <QtGlobal>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <streambuf>
#include <vector>

using namespace PlmxmlHost;

namespace {

/// Standard output in large blocks: a dump of a very large import is written in linear time.
class BlockOutput : public std::streambuf {
public:
    BlockOutput() { setp(buffer, buffer + sizeof buffer); }
    ~BlockOutput() override { sync(); }
    /// 0 while everything reached standard output; else the reason the first write failed.
    int error() const { return failure; }

protected:
    int_type overflow(int_type c) override {
        if (sync() != 0) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) sputc(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }
    int sync() override {
        const std::size_t size = std::size_t(pptr() - pbase());
        errno = 0;
        const bool written = std::fwrite(pbase(), 1, size, stdout) == size && std::fflush(stdout) == 0;
        setp(buffer, buffer + sizeof buffer);
        if (!written && failure == 0) failure = errno != 0 ? errno : EIO;
        return written ? 0 : -1;
    }

private:
    char buffer[1 << 16];
    int failure = 0;
};

QtMessageHandler qtMessages = nullptr;
/// True while the dialog's Qt platform starts: its failure there means there is no display.
bool startingDialogPlatform = false;

/// Qt's start-up warnings about the session's runtime directory say nothing about an import:
/// they are dropped, and everything else Qt says goes on as before.
void withoutRuntimeDirectoryWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("QStandardPaths: ")) &&
        (message.contains(QLatin1String("XDG_RUNTIME_DIR")) || message.contains(QLatin1String("runtime directory"))))
        return;
    if (type == QtFatalMsg && startingDialogPlatform) {
        // Qt would abort: the platform plugin found no display it could reach.
        std::cerr << "plmxml-host: no display: the dialog needs one (Qt's platform plugin could not start)\n";
        std::_Exit(1);
    }
    if (qtMessages) qtMessages(type, context, message);
}

int usageError(const std::vector<std::string>& arguments, const std::string& error) {
    std::cerr << usageErrorLine(arguments, error);
    return 2;
}

bool openPlugin(const RunnerOptions& options, PluginLibrary& plugin) {
    const std::string path = options.pluginPath.empty() ? PluginLibrary::defaultPath() : options.pluginPath;
    if (!plugin.open(path)) {
        std::cerr << "plmxml-host: " << plugin.error() << '\n';
        return false;
    }
    plugin.init();
    return true;
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

/// The host's records since `mark`: the notifications and the geometry files read, refused and
/// missing (the last only when referenced files are read at all).
void takeRecords(const HostRecordMark& mark, const RunnerOptions& options, ImportReport& report) {
    report.notifications = mark.notifications();
    report.geometryFilesRead = mark.geometryFilesRead();
    report.geometryFilesFailed = mark.geometryFilesFailed();
    if (!options.importReferencedFiles) return;
    for (const ImportReport::Import& import : report.imports)
        report.geometryFilesMissing += missingGeometryFiles(import.root);
}

int runImport(const RunnerOptions& options, std::ostream& out) {
    const HostRecordMark mark;  // the run's host records, loading the plug-in included
    PluginLibrary plugin;
    if (!openPlugin(options, plugin)) return 1;
    if (!findModule("znPLMXMLModule"))
        std::cerr << "plmxml-host: the plug-in registered no module named znPLMXMLModule\n";
    applyHostOptions(options);
    ImportReport report;
    report.version = plugin.version();
    const auto start = std::chrono::steady_clock::now();
    bool allImported = true;
    // The lines logged before the first file (loading the plug-in) have been written already.
    report.log = mark.logLines();
    ProgressLine progress(options.files.size());
    for (std::size_t i = 0; i < options.files.size(); ++i) {
        const std::string& file = options.files[i];
        progress.show(i, file);
        const std::size_t logBefore = znLog::lines().size();
        const InputDocument input(file);
        FileLogCapture capture(input);
        osg::NodePtr root = requestImport(input.path());
        input.restore(root);
        progress.clear();
        FileLog log = capture.finish(bool(root), options.output == RunnerOptions::Output::Summary);
        if (!root)
            std::cerr << "plmxml-host: cannot import '" << file << "': " << whyNotImported(file, logBefore) << '\n';
        allImported = allImported && root;
        report.warnings += log.warnings;
        report.log.insert(report.log.end(), log.lines.begin(), log.lines.end());
        report.imports.push_back({file, root});
    }
    progress.clear();
    report.milliseconds = millisecondsSince(start);
    takeRecords(mark, options, report);
    printReport(out, report, options.output);
    const std::string faults = strictFaults(report.geometryFilesMissing, report.geometryFilesFailed, report.warnings);
    if (options.strict && !faults.empty()) {
        out.flush();
        std::cerr << "plmxml-host: " << faults << " (--strict)\n";
        return 1;
    }
    return allImported ? 0 : 1;
}

/// The runner's version and the plug-in's, as getPluginVersion answers it.
int runVersion(const RunnerOptions& options, std::ostream& out) {
    out << "plmxml-host " << PLMXML_RUNNER_VERSION << '\n';
    PluginLibrary plugin;
    const std::string path = options.pluginPath.empty() ? PluginLibrary::defaultPath() : options.pluginPath;
    if (!plugin.open(path)) {
        out.flush();
        std::cerr << "plmxml-host: " << plugin.error() << '\n';
        return 1;
    }
    out << "plug-in " << plugin.version() << " (" << path << ")\n";
    return 0;
}

int runDialog(const RunnerOptions& options, std::ostream& out) {
    startingDialogPlatform = false;  // it has started
    const HostRecordMark mark;
    PluginLibrary plugin;
    if (!openPlugin(options, plugin)) return 1;
    QObject* module = findModule("znPLMXMLModule");
    if (!module) {
        std::cerr << "plmxml-host: the plug-in registered no module named znPLMXMLModule\n";
        return 1;
    }
    applyHostOptions(options);
    ImportReport report;
    report.version = plugin.version();
    const osg::NodePtr sceneRoot = znScenegraph::getRoot();
    const osg::UInt32 before = sceneRoot ? sceneRoot->getNChildren() : 0;
    const auto start = std::chrono::steady_clock::now();
    if (!QMetaObject::invokeMethod(module, "importPLMXML", Qt::DirectConnection)) {
        std::cerr << "plmxml-host: the module has no slot importPLMXML()\n";
        return 1;
    }
    report.milliseconds = millisecondsSince(start);
    report.log = mark.logLines();
    // The dialog does not say which file a line belongs to: every line but a note counts.
    for (const std::string& line : report.log) report.warnings += isLogNote(line) ? 0 : 1;
    // With nothing selected the command hangs what it imported under the scene root.
    for (osg::UInt32 i = before; sceneRoot && i < sceneRoot->getNChildren(); ++i) {
        osg::NodePtr root = sceneRoot->getChild(i);
        const std::string* fileInfo = znNodeUtils::getFileInfo(root);
        report.imports.push_back({fileInfo ? *fileInfo : std::string(), root});
    }
    takeRecords(mark, options, report);
    printReport(out, report, options.output);
    return 0;
}

int runEntries(const RunnerOptions& options, std::ostream& out) {
    applyHostOptions(options);
    ListedStructure structure;
    const osg::NodePtr root = buildLikeImport(structure, options.files.front());
    if (!root) return 1;
    printEntries(out, structure, options.output == RunnerOptions::Output::Json);
    return 0;
}

int runCommand(const RunnerOptions& options, std::ostream& out) {
    switch (options.command) {
    case RunnerOptions::Command::Import:
        return runImport(options, out);
    case RunnerOptions::Command::Dialog:
        return runDialog(options, out);
    case RunnerOptions::Command::Entries:
        return runEntries(options, out);
    case RunnerOptions::Command::Render:
        return runRender(options, out);
    case RunnerOptions::Command::Export:
        return runExport(options, out);
    case RunnerOptions::Command::Info:
        return runInfo(options, out);
    case RunnerOptions::Command::Version:
        return runVersion(options, out);
    case RunnerOptions::Command::Help:
        break;
    }
    return 0;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool releaseAtExit = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool releaseAtExit = true;
#else
constexpr bool releaseAtExit = false;
#endif
#else
constexpr bool releaseAtExit = false;
#endif

/// Ends the run with `status`. The scene and the host's records go with the process: releasing a
/// large import's nodes one by one costs about a tenth of its time, and nobody waits for it. A
/// sanitizer build releases everything, so that its leak check sees it all.
int leaveWithoutRelease(int status, std::optional<QApplication>& widgets, std::optional<QGuiApplication>& gui) {
    if (releaseAtExit) return status;
    widgets.reset();
    gui.reset();
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const std::optional<RunnerOptions> options = parseArguments(arguments, error);
    if (!options) return usageError(arguments, error);
    if (options->command == RunnerOptions::Command::Help) {
        std::cout << usageText(options->helpTopic);
        return 0;
    }

    // Only the dialog needs a display; everything else runs headless unless told otherwise.
    if (options->command != RunnerOptions::Command::Dialog && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (options->command == RunnerOptions::Command::Dialog) {
        const std::string why = whyNoDisplay();
        if (!why.empty()) {
            std::cerr << "plmxml-host: no display: the dialog needs one (" << why << ")\n";
            return 1;
        }
        startingDialogPlatform = true;
    }
    qtMessages = qInstallMessageHandler(withoutRuntimeDirectoryWarnings);
    // Qt reads no arguments of ours: a file name such as "-style" stays a file name. Only the
    // commands that show or draw make an application: its start is most of a small run's time.
    static int qtArgc = 1;
    static char* qtArgv[] = {argv[0], nullptr};
    std::optional<QApplication> widgets;
    std::optional<QGuiApplication> gui;
    if (options->command == RunnerOptions::Command::Dialog)
        widgets.emplace(qtArgc, qtArgv);
    else if (options->command == RunnerOptions::Command::Render)
        gui.emplace(qtArgc, qtArgv);

    BlockOutput block;
    std::ostream out(&block);
    int status = 1;
    try {
        status = runCommand(*options, out);
    } catch (const std::exception& e) {
        out.flush();
        std::cerr << "plmxml-host: " << e.what() << '\n';
    }
    // Output that did not all arrive (standard output on a full disk) is a failed run.
    out.flush();
    if (block.error() != 0) {
        std::cerr << "plmxml-host: cannot write the output: " << std::strerror(block.error()) << '\n';
        return 1;
    }
    return leaveWithoutRelease(status, widgets, gui);
}

/*
 * Builds the scene of one input after another and hands it, with its log and geometry counts, to a
 * callback. An input that gives no scene is reported and still handed over, and the loop goes on,
 * so one bad file does not stop the rest. The result is 1 if a callback returned false or, under
 * --strict, a built input lost geometry or logged warnings.
 */
#include "tools/InputRun.h"

#include "platform/host/znLog.h"
#include "tools/HostSession.h"
#include "tools/InputFiles.h"
#include "tools/ProgressLine.h"

#include <iostream>

namespace PlmxmlHost {

std::string strictFaults(std::size_t missing, std::size_t refused, std::size_t warnings) {
    std::string faults;
    auto add = [&faults](std::size_t count, const char* one, const char* many) {
        // Zero counts are left out, so (2, 0, 1) gives "2 geometry files missing, 1 warning" and
        // an empty text means no faults.
        if (count == 0) return;
        faults += (faults.empty() ? "" : ", ") + std::to_string(count) + ' ' + (count == 1 ? one : many);
    };
    add(missing, "geometry file missing", "geometry files missing");
    add(refused, "geometry file refused", "geometry files refused");
    add(warnings, "warning", "warnings");
    return faults;
}

int forEachBuiltInput(const RunnerOptions& options, const std::vector<std::string>& inputs, std::ostream& out,
                      const std::function<bool(BuiltInput& input, ListedStructure& structure, std::size_t index)>& each) {
    applyHostOptions(options);
    ProgressLine progress(inputs.size());
    int status = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        BuiltInput built;
        built.file = inputs[i];
        progress.show(i, built.file);
        {
            // Taken before the build, so the counts below cover this input alone.
            const HostRecordMark mark;
            const std::size_t logStart = znLog::lines().size();
            const InputDocument document(built.file);
            ListedStructure structure;
            // Declared after document, so it is destroyed first: its destructor may still need
            // document to restore paths.
            FileLogCapture capture(document);
            built.root = buildLikeImport(structure, document.path());
            document.restore(built.root);
            built.geometryFilesRead = mark.geometryFilesRead();
            built.geometryFilesRefused = mark.geometryFilesFailed();
            if (built.root && options.importReferencedFiles)
                built.geometryFilesMissing = missingGeometryFiles(built.root);
            // The progress line must go before the log lines are written to the terminal.
            progress.clear();
            built.log = capture.finish(bool(built.root), options.output == RunnerOptions::Output::Summary);
            if (!built.root) {
                built.whyNot = whyNotImported(built.file, logStart);
                std::cerr << "plmxml-host: cannot import '" << built.file << "': " << built.whyNot << '\n';
            }
            if (!each(built, structure, i)) status = 1;
        }
        if (!built.root) continue;
        const std::string faults =
            strictFaults(built.geometryFilesMissing, built.geometryFilesRefused, built.log.warnings);
        if (options.strict && !faults.empty()) {
            // Flushed first, so the input's output precedes this message where both streams share
            // a terminal.
            out.flush();
            std::cerr << "plmxml-host: " << built.file << ": " << faults << " (--strict)\n";
            status = 1;
        }
        out.flush();
    }
    return status;
}

}  // namespace PlmxmlHost

/*
 * Slices the shared host log to the lines one import added, gives them the input's own paths,
 * echoes them to standard error and counts warnings.
 */
#include "tools/FileLog.h"

#include "platform/host/HostRecords.h"
#include "platform/host/znLog.h"

#include <iostream>

namespace PlmxmlHost {

bool isLogNote(const std::string& line) {
    return line.rfind("Geometry file '", 0) == 0 &&
           line.find("' is read from outside the document's folder: ") != std::string::npos;
}

FileLogCapture::FileLogCapture(const InputDocument& document) : input(document), start(znLog::lines().size()) {
    znHost::setLogEcho(false);
}

FileLogCapture::~FileLogCapture() {
    finish(false, false);
}

FileLog FileLogCapture::finish(bool imported, bool quiet) {
    FileLog log;
    // The destructor's call after a normal finish ends here, so nothing is written twice.
    if (finished) return log;
    finished = true;
    znHost::setLogEcho(true);
    const auto& lines = znLog::lines();
    // Lines before start belong to earlier work and are skipped.
    for (std::size_t i = start; i < lines.size(); ++i) {
        std::string line = input.restore(lines[i]);
        const bool note = isLogNote(line);
        if (imported && !note) ++log.warnings;
        if (!quiet || !note) std::cerr << line << '\n';
        log.lines.push_back(std::move(line));
    }
    std::cerr.flush();
    return log;
}

}  // namespace PlmxmlHost

/*
 * Formats each message in two passes, measuring and then writing, and keeps it in a static list,
 * with a copy on standard error while echo is on.
 */
#include "platform/host/znLog.h"

#include "platform/host/HostRecords.h"
#include "platform/host/HostState.h"

#include <cstdarg>
#include <cstdio>

namespace {
std::vector<std::string>& logLines() {
    static std::vector<std::string> lines;
    return lines;
}
bool echo = true;
}  // namespace

void znHost::setLogEcho(bool value) {
    echo = value;
}

void znLog::error(const char* format, ...) {
    if (!format) return;
    va_list args;
    va_start(args, format);
    va_list measure;
    // The measuring pass uses up its argument list, so the writing pass needs one of its own.
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string line;
    if (length > 0) {
        // One extra byte for the terminator, dropped again below: "ab" takes 3 bytes, then shrinks
        // to 2.
        line.resize(std::size_t(length) + 1);
        std::vsnprintf(&line[0], line.size(), format, args);
        line.resize(std::size_t(length));
    }
    va_end(args);
    if (echo) std::fprintf(stderr, "%s\n", line.c_str());
    logLines().push_back(std::move(line));
}

const std::vector<std::string>& znLog::lines() {
    return logLines();
}

void znHostState::resetLog() {
    logLines().clear();
}

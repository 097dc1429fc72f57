/*
 * Formats each error, escapes it so that it fills one line of UTF-8, echoes it to stderr while
 * echo is on, and keeps it in a list until the log is reset. Callers pass text that may hold NUL
 * bytes through `argument` first, since `%s` stops at the first one.
 */
#include "platform/host/znLog.h"

#include "platform/host/HostRecords.h"
#include "platform/host/HostState.h"
#include "platform/host/Utf8.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>

namespace {
std::vector<std::string>& logLines() {
    static std::vector<std::string> lines;
    return lines;
}
bool echo = true;

void appendEscape(std::string& out, unsigned int code) {
    static const char hex[] = "0123456789abcdef";
    switch (code) {
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\t':
        out += "\\t";
        return;
    default:
        out += "\\u00";
        out += hex[code >> 4];
        out += hex[code & 0xF];
    }
}

/// The line as the log writes it.
std::string escapeLine(const std::string& text) {
    // Printable ASCII, nearly every line, stays as it is.
    std::size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) >= 0x20 && static_cast<unsigned char>(text[i]) < 0x7F)
        ++i;
    if (i == text.size()) return text;
    std::string out(text, 0, i);
    out.reserve(text.size() + 16);
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            appendEscape(out, c);
            ++i;
            continue;
        }
        const std::size_t length = utf8SequenceLength(text, i);
        if (length == 0) {
            // One bad byte becomes U+FFFD and the scan resumes at the next, so a valid character
            // after it survives.
            out += "\xEF\xBF\xBD";
            ++i;
        } else if (length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            appendEscape(out, static_cast<unsigned char>(text[i + 1]));  // U+0080 to U+009F
            i += 2;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}

}  // namespace

void znHost::setLogEcho(bool value) {
    echo = value;
}

void znLog::error(const char* format, ...) {
    if (!format) return;
    va_list args;
    va_start(args, format);
    va_list measure;
    // Measuring uses up its argument list, so the copy leaves `args` fresh for the second pass.
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string line;
    // An empty result or a formatting error still records an empty line.
    if (length > 0) {
        // The extra byte holds the terminator vsnprintf writes; the second resize drops it.
        line.resize(std::size_t(length) + 1);
        std::vsnprintf(&line[0], line.size(), format, args);
        line.resize(std::size_t(length));
    }
    va_end(args);
    line = escapeLine(line);
    if (echo) std::fprintf(stderr, "%s\n", line.c_str());
    logLines().push_back(std::move(line));
}

std::string znLog::argument(const std::string& text) {
    std::string shown = text;
    // Each NUL grows into six characters, and the search continues past them.
    for (std::size_t at = 0; (at = shown.find('\0', at)) != std::string::npos; at += 6) shown.replace(at, 1, "\\u0000");
    return shown;
}

const std::vector<std::string>& znLog::lines() {
    return logLines();
}

void znHostState::resetLog() {
    logLines().clear();
}

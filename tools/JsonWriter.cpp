/*
 * Emits JSON text straight to a stream while a stack of open containers decides the punctuation.
 * Values, keys and opening brackets go through beforeValue, which writes the comma and line break
 * owed before them, so callers write no separators. A key sets afterKey, and the value that
 * follows clears it and stays on the same line. Begin calls push a level and end calls pop it, so
 * they must pair up; closing the outermost level ends the document with a line break.
 */
#include "tools/JsonWriter.h"

#include "platform/host/Utf8.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace PlmxmlHost {

namespace {
// Indentation stops growing here, so a very deep tree costs output linear in its size.
constexpr std::size_t maxIndentDepth = 64;

}  // namespace

// The result has no terminating null, so callers must use the returned length. Both number forms
// fit well within 32 characters, which is why to_chars is not checked for failure.
std::size_t JsonWriter::formatNumber(float number, char (&buffer)[32]) {
    if (!std::isfinite(number)) {
        std::memcpy(buffer, "null", 4);
        return 4;
    }
    if (number == 0.f) {
        buffer[0] = '0';
        return 1;
    }
    // Whole numbers below 1e15 fit a long long and come out in plain digits: 1000000.f gives
    // 1000000, where the float form would give 1e+06.
    const auto result = std::trunc(number) == number && std::fabs(number) < 1e15f
                            ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(number))
                            : std::to_chars(buffer, buffer + sizeof buffer, number);
    return std::size_t(result.ptr - buffer);
}

std::string JsonWriter::formatNumber(float number) {
    char buffer[32];
    return std::string(buffer, formatNumber(number, buffer));
}

void JsonWriter::writeQuoted(std::string_view text) {
    // Plain printable ASCII, the common case, needs no escaping and goes out as it is.
    bool plain = true;
    for (char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x80 || c == '"' || c == '\\') {
            plain = false;
            break;
        }
    }
    // Bytes from 0x80 up also take this way, because quote has to check them as UTF-8.
    if (!plain) {
        const std::string quoted = quote(text);
        out.write(quoted.data(), std::streamsize(quoted.size()));
        return;
    }
    out.put('"');
    out.write(text.data(), std::streamsize(text.size()));
    out.put('"');
}

std::string JsonWriter::quote(std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '"':
            quoted += "\\\"";
            ++i;
            continue;
        case '\\':
            quoted += "\\\\";
            ++i;
            continue;
        case '\n':
            quoted += "\\n";
            ++i;
            continue;
        case '\r':
            quoted += "\\r";
            ++i;
            continue;
        case '\t':
            quoted += "\\t";
            ++i;
            continue;
        default:
            break;
        }
        if (c < 0x20) {
            quoted += "\\u00";
            quoted += hex[c >> 4];
            quoted += hex[c & 0xF];
            ++i;
            continue;
        }
        const std::size_t length = utf8SequenceLength(text, i);
        // Only this one byte is replaced and reading resumes at the next, so valid text after a
        // broken byte is kept.
        if (length == 0) {
            quoted += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        quoted.append(text.data() + i, length);
        i += length;
    }
    quoted += '"';
    return quoted;
}

void JsonWriter::newline(std::size_t depth) {
    static const std::string indentation = "\n" + std::string(2 * maxIndentDepth, ' ');
    // Depth 3 writes the line break and 6 spaces; the cap also keeps the length within the
    // prepared string.
    out.write(indentation.data(), std::streamsize(1 + 2 * std::min(depth, maxIndentDepth)));
}

void JsonWriter::beforeValue() {
    if (afterKey) {
        afterKey = false;
        return;
    }
    // A value outside any container is the document itself and needs no separator.
    if (levels.empty()) return;
    Level& level = levels.back();
    if (!level.empty) out << (level.inlined ? ", " : ",");
    if (!level.inlined) newline(levels.size());
    level.empty = false;
}

void JsonWriter::key(std::string_view name) {
    beforeValue();
    writeQuoted(name);
    out.write(": ", 2);
    afterKey = true;
}

void JsonWriter::beginObject() {
    beforeValue();
    // Read before the push, while back() is still the parent: a container within an inline one
    // must stay on its line too.
    const bool inlined = !levels.empty() && levels.back().inlined;
    out << '{';
    levels.push_back({true, inlined, true});
}

void JsonWriter::beginArray() {
    beforeValue();
    const bool inlined = !levels.empty() && levels.back().inlined;
    out << '[';
    levels.push_back({false, inlined, true});
}

void JsonWriter::beginInlineArray() {
    beforeValue();
    out << '[';
    levels.push_back({false, true, true});
}

void JsonWriter::close(char bracket) {
    const Level level = levels.back();
    levels.pop_back();
    // The level is already popped, so the bracket lines up with the line that opened it; an empty
    // container stays closed up as [] or {}.
    if (!level.empty && !level.inlined) newline(levels.size());
    out << bracket;
    if (levels.empty()) out << '\n';
}

void JsonWriter::endObject() {
    close('}');
}
void JsonWriter::endArray() {
    close(']');
}

void JsonWriter::value(std::string_view text) {
    beforeValue();
    writeQuoted(text);
}

void JsonWriter::value(const char* text) {
    if (!text) {
        // null() calls beforeValue itself; calling it here as well would write a second comma.
        null();
        return;
    }
    value(std::string_view(text));
}

void JsonWriter::value(bool flag) {
    beforeValue();
    out << (flag ? "true" : "false");
}

void JsonWriter::value(float number) {
    beforeValue();
    char buffer[32];
    out.write(buffer, std::streamsize(formatNumber(number, buffer)));
}

void JsonWriter::value(std::uint64_t number) {
    beforeValue();
    out << number;
}

void JsonWriter::value(int number) {
    beforeValue();
    out << number;
}

void JsonWriter::null() {
    beforeValue();
    out << "null";
}

void JsonWriter::numbers(const float* values, std::size_t count) {
    beginInlineArray();
    for (std::size_t i = 0; i < count; ++i) value(values[i]);
    endArray();
}

}  // namespace PlmxmlHost

/*
 * Turns a fault record into words when someone asks for them. The fixed name of a kind comes from
 * a plain switch. The full message is built by expanding the main sentence, then the optional
 * detail after a colon, and last a bracketed place made of the element and segment numbers that
 * are known. Both sentences go through the same expansion and so draw on the same fields.
 */
#include "platform/jt/JtError.h"

#include <cstring>

namespace jt {

const char* nameOf(ReadErrorKind kind) {
    switch (kind) {
    case ReadErrorKind::None:
        return "no fault";
    case ReadErrorKind::FileUnreadable:
        return "file unreadable";
    case ReadErrorKind::NotJt:
        return "not a JT file";
    case ReadErrorKind::UnsupportedVersion:
        return "JT version not read";
    case ReadErrorKind::Truncated:
        return "truncated";
    case ReadErrorKind::CountPastBytes:
        return "a count past the bytes";
    case ReadErrorKind::SegmentMissing:
        return "segment missing";
    case ReadErrorKind::NotInflatable:
        return "not inflatable";
    case ReadErrorKind::CodecMalformed:
        return "codec data malformed";
    case ReadErrorKind::TopologyMalformed:
        return "topology malformed";
    case ReadErrorKind::ElementMalformed:
        return "element malformed";
    case ReadErrorKind::SceneGraphMalformed:
        return "scene graph malformed";
    case ReadErrorKind::BoundExceeded:
        return "bound exceeded";
    case ReadErrorKind::GeometryBudgetExceeded:
        return "geometry budget exceeded";
    }
    // Reached only by a value that matches no enumerator, such as a number cast to the enum.
    return "unknown fault";
}

namespace {

/// `pattern` with each "{field}" replaced by the field's value.
void expand(const ReadError& error, const char* pattern, std::string& out) {
    // strncmp stops at the pattern's terminator, so a key cut off at the end, such as "{cou", does
    // not match and nothing past it is read.
    auto starts = [](const char* at, const char* key) { return std::strncmp(at, key, std::strlen(key)) == 0; };
    for (const char* at = pattern; *at;) {
        if (*at != '{') {
            out += *at++;
        } else if (starts(at, "{count}")) {
            out += std::to_string(error.count);
            // The step is the key's length, braces included, and must change with the key.
            at += 7;
        } else if (starts(at, "{limit}")) {
            out += std::to_string(error.limit);
            at += 7;
        } else if (starts(at, "{size}")) {
            out += std::to_string(error.size);
            at += 6;
        } else if (starts(at, "{offset}")) {
            out += std::to_string(error.offset);
            at += 8;
        } else if (starts(at, "{name}")) {
            // The name is appended without being scanned again, so braces inside a path stay as
            // they are.
            out += error.name;
            at += 6;
        } else {
            // A brace that opens no known key is copied as ordinary text.
            out += *at++;
        }
    }
}

}  // namespace

std::string ReadError::message() const {
    std::string out;
    expand(*this, text ? text : "", out);
    if (detail) {
        out += ": ";
        expand(*this, detail, out);
    }
    // Element type 4 in segment type 6 at byte 4711 gives " (an element of base type 4, in the
    // segment of type 6 at byte 4711)"; a part that is negative or unknown drops out with its
    // joining words.
    if (elementType >= 0 || segmentType >= 0) {
        out += " (";
        if (elementType >= 0) out += "an element of base type " + std::to_string(elementType);
        if (elementType >= 0 && segmentType >= 0) out += ", in ";
        if (segmentType >= 0) out += "the segment of type " + std::to_string(segmentType);
        if (segmentType >= 0 && segmentOffset != unknownOffset) out += " at byte " + std::to_string(segmentOffset);
        out += ')';
    }
    return out;
}

}  // namespace jt

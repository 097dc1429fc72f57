#pragma once
#include <cstdint>
#include <string>

namespace jt {

/// The kinds of fault for which the reader refuses a file: what a caller decides on. The numbers
/// of the fault are in `ReadError`, its sentence in `ReadError::message`.
enum class ReadErrorKind : std::uint8_t {
    None,                    ///< no fault
    FileUnreadable,          ///< the file cannot be had: no such file, not a regular file, not readable
    NotJt,                   ///< no JT header: no version text, or a byte order other than 0 and 1
    UnsupportedVersion,      ///< a JT version other than 8.x, 9.x and 10.x (`name`)
    Truncated,               ///< a read past the end of the bytes: `count` bytes wanted, `limit` left
    CountPastBytes,          ///< a count, length or offset read that the bytes left cannot hold
    SegmentMissing,          ///< a segment named by its id that the table of contents lacks
    NotInflatable,           ///< compressed bytes that are damaged, cut short or will not start
    CodecMalformed,          ///< a packet of the value codecs that will not decode
    TopologyMalformed,       ///< parts of a shape that do not fit together
    ElementMalformed,        ///< a field of an element that cannot be right
    SceneGraphMalformed,     ///< a scene graph without a node, or a cycle of nodes or files
    BoundExceeded,           ///< a bound of the read passed: `count` against the bound `limit`
    GeometryBudgetExceeded,  ///< the shapes take more bytes than `ReadOptions::maxMeshBytes`
};

/// A short name of `kind`: "truncated", "not a JT file" ...
const char* nameOf(ReadErrorKind kind);

/// Where no offset is known.
constexpr std::uint64_t unknownOffset = UINT64_MAX;

/// One fault of a read: its kind and the numbers involved. `text` and `detail` are fixed
/// sentences in which "{count}", "{limit}", "{size}", "{offset}" and "{name}" stand for the fields
/// of those names, so that a fault costs no text until its message is asked for.
struct ReadError {
    ReadErrorKind kind = ReadErrorKind::None;
    const char* text = "";
    /// Said after the text: how the bytes read failed ("{count} bytes wanted at byte {offset} ...").
    const char* detail = nullptr;
    std::int64_t count = 0;   ///< the count, length or value read; the bytes wanted
    std::uint64_t limit = 0;  ///< the bytes left, or the bound passed
    std::uint64_t size = 0;   ///< the bytes of one item a count announced
    /// The byte at which the read stopped: of the file for its header and table of contents, of
    /// the segment's element bytes (after inflating) inside a segment.
    std::uint64_t offset = unknownOffset;
    int elementType = -1;  ///< the base type of the element read, -1 when none is named
    int segmentType = -1;  ///< the type of the segment read, -1 outside one
    std::uint64_t segmentOffset = unknownOffset;
    std::string name;  ///< a path or a version text

    ReadError() = default;
    ReadError(ReadErrorKind kind, const char* text, std::int64_t count = 0, std::uint64_t limit = 0)
        : kind(kind), text(text), count(count), limit(limit) {}

    /// Names the segment the fault lies in, unless an inner read named one already.
    void inSegment(int type, std::uint64_t at) {
        if (segmentType >= 0) return;
        segmentType = type;
        segmentOffset = at;
    }
    /// The fault in words with its numbers: "a shape has 9000000 vertices, more than the 2000000
    /// left to the file (the segment of type 6 at byte 4711)".
    std::string message() const;
};

}  // namespace jt

#pragma once

#include <cstddef>

namespace Kelo {
namespace XML {
namespace CAD {

/// The encodings a document may be written in: UTF-8, or UTF-16 or UTF-32 in either byte order,
/// which the XML parser does not read and which are converted to UTF-8 first.
enum class CADTextEncoding { Utf8, Utf16LE, Utf16BE, Utf32LE, Utf32BE };

/// The encoding that a text's byte order mark names, and the mark's length in bytes. A text
/// without a mark is UTF-8 (length 0); "FF FE 00 00" is UTF-32, not UTF-16 followed by a NUL.
struct CADByteOrderMark {
    CADTextEncoding encoding;
    std::size_t length;
};
CADByteOrderMark readByteOrderMark(const char* bytes, std::size_t size);

/// How far one conversion went: bytes read and written, and whether it stopped at a unit that
/// is no character (an unpaired surrogate, a value past U+10FFFF) rather than at the end.
struct CADUtf8Conversion {
    std::size_t read;
    std::size_t written;
    bool valid;
};

/// The most bytes that converting `size` bytes of text in `encoding` to UTF-8 writes.
std::size_t utf8Room(std::size_t size, CADTextEncoding encoding);

/// Writes the UTF-8 form of UTF-16 or UTF-32 text (after its mark) to `out`, which holds
/// utf8Room(size, encoding) bytes, character by character; U+0000 becomes a NUL byte. Stops at
/// the end, before a unit or surrogate pair that the end cuts short (so `read` may fall short
/// of `size` with `valid` true: the rest needs the bytes that follow), or at a unit that is no
/// character (`valid` false).
CADUtf8Conversion convertToUtf8(const char* in, std::size_t size, CADTextEncoding encoding, char* out);

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

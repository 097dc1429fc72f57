/*
 * Turns UTF-16 and UTF-32 text into UTF-8. The byte order mark gives the encoding and the bytes to
 * skip, the room function gives the output size to allocate, and the conversion then walks the
 * input unit by unit. The conversion does not check the output's size, so that room must exist
 * beforehand. Nothing is kept between calls: the returned counts alone tell where to go on in
 * input and output.
 */
#include "xml/cad/CADTextEncoding.h"

#include <cstdint>

namespace Kelo {
namespace XML {
namespace CAD {

namespace {

// Put together from single bytes, so neither the alignment of the text nor the byte order of the
// machine matters.
std::uint32_t unit16(const unsigned char* p, bool bigEndian) {
    return bigEndian ? (std::uint32_t(p[0]) << 8 | p[1]) : (std::uint32_t(p[1]) << 8 | p[0]);
}

std::uint32_t unit32(const unsigned char* p, bool bigEndian) {
    return bigEndian ? (std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3])
                     : (std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0]);
}

// Expects a code already checked to be at most 0x10FFFF and no surrogate. U+20AC takes the
// three-byte branch and gives E2 82 AC.
std::size_t writeUtf8(std::uint32_t code, char* out) {
    if (code < 0x80) {
        out[0] = char(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = char(0xC0 | code >> 6);
        out[1] = char(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000) {
        out[0] = char(0xE0 | code >> 12);
        out[1] = char(0x80 | (code >> 6 & 0x3F));
        out[2] = char(0x80 | (code & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | code >> 18);
    out[1] = char(0x80 | (code >> 12 & 0x3F));
    out[2] = char(0x80 | (code >> 6 & 0x3F));
    out[3] = char(0x80 | (code & 0x3F));
    return 4;
}

}  // namespace

CADByteOrderMark readByteOrderMark(const char* text, std::size_t size) {
    const auto* b = reinterpret_cast<const unsigned char*>(text);
    // Must come before the UTF-16 test, which the same first two bytes would also satisfy.
    if (size >= 4 && b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0) return {CADTextEncoding::Utf32LE, 4};
    if (size >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF) return {CADTextEncoding::Utf32BE, 4};
    if (size >= 2 && b[0] == 0xFF && b[1] == 0xFE) return {CADTextEncoding::Utf16LE, 2};
    if (size >= 2 && b[0] == 0xFE && b[1] == 0xFF) return {CADTextEncoding::Utf16BE, 2};
    if (size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return {CADTextEncoding::Utf8, 3};
    return {CADTextEncoding::Utf8, 0};
}

std::size_t utf8Room(std::size_t size, CADTextEncoding encoding) {
    // A UTF-16 unit gives at most three bytes, a pair of them four; a UTF-32 unit at most four.
    const bool utf16 = encoding == CADTextEncoding::Utf16LE || encoding == CADTextEncoding::Utf16BE;
    // Dividing first drops an odd last byte, which converts to nothing: 5 bytes need room for 6.
    return utf16 ? size / 2 * 3 : size;
}

CADUtf8Conversion convertToUtf8(const char* text, std::size_t size, CADTextEncoding encoding, char* out) {
    const auto* in = reinterpret_cast<const unsigned char*>(text);
    CADUtf8Conversion done{0, 0, true};
    const bool bigEndian = encoding == CADTextEncoding::Utf16BE || encoding == CADTextEncoding::Utf32BE;
    if (encoding == CADTextEncoding::Utf32LE || encoding == CADTextEncoding::Utf32BE) {
        while (done.read + 4 <= size) {
            const std::uint32_t code = unit32(in + done.read, bigEndian);
            // Checked before anything is written, so on failure `read` is the offset of the bad
            // unit.
            if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
                done.valid = false;
                return done;
            }
            done.written += writeUtf8(code, out + done.written);
            done.read += 4;
        }
        return done;
    }
    // Nothing is copied for UTF-8: both counts stay 0 although `valid` is true.
    if (encoding == CADTextEncoding::Utf8) return done;
    while (done.read + 2 <= size) {
        std::uint32_t code = unit16(in + done.read, bigEndian);
        std::size_t length = 2;
        if (code >= 0xDC00 && code <= 0xDFFF) {
            done.valid = false;
            return done;
        }
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (done.read + 4 > size) return done;  // the pair's second unit is still to come
            const std::uint32_t low = unit16(in + done.read + 2, bigEndian);
            if (low < 0xDC00 || low > 0xDFFF) {
                done.valid = false;
                return done;
            }
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The largest pair gives 0x10FFFF,
            // so no range check is needed here.
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            length = 4;
        }
        done.written += writeUtf8(code, out + done.written);
        done.read += length;
    }
    return done;
}

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

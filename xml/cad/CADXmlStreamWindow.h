#pragma once

#include "xml/cad/CADXmlStream.h"

#include <cstddef>
#include <cstring>

namespace Kelo {
namespace XML {
namespace CAD {

/// The stretch of text ahead of the stream in which the parser may read a child element without
/// the stream counting it first. The parser recurses once per start tag it meets, each at a '<',
/// and reads each attribute up to its '=': a stretch holding no more '<' than levels are left
/// and no more '=' than a start tag may hold attributes cannot take the parser past either
/// bound. While the parser reads, the text ends (a run of NULs) where the stretch ends, so it
/// cannot read on beyond it; whatever it reads completely inside the stretch, it reads as in the
/// whole text. What it cannot finish inside, the stream counts and reads again unconfined.
class CADXmlStream::Window {
public:
    /// `text` holds `length` bytes before its NUL padding.
    Window(char* text, std::size_t length) : textEnd(text + length), start(text), end(text) {}

    /// Whether the stretch from `p` on may serve an element starting there, for `depthLeft`
    /// levels and `maxAttributes` attributes; it is drawn again from `p` once little of it is
    /// left or the bounds changed.
    bool covers(const char* p, unsigned int depthLeft, unsigned int maxAttributes) {
        if (depthLeft != levels || p < start || p >= end ||
            (end < textEnd && static_cast<std::size_t>(end - p) < refillBelow()))
            draw(p, depthLeft, maxAttributes);
        return p < end || end == textEnd;
    }

    /// The text ends at the end of the stretch while this lives.
    class Confined {
    public:
        explicit Confined(const Window& window) : at(window.end < window.textEnd ? window.end : nullptr) {
            if (!at) return;
            std::memcpy(saved, at, sizeof saved);
            std::memset(at, 0, sizeof saved);
        }
        Confined(const Confined&) = delete;
        Confined& operator=(const Confined&) = delete;
        ~Confined() {
            if (at) std::memcpy(at, saved, sizeof saved);
        }

    private:
        // A UTF-8 lead byte just before the end claims at most three bytes after it: with four
        // NULs the parser lands on one wherever it steps.
        char* const at;
        char saved[4];
    };

private:
    /// The most the stretch reaches ahead: little enough to be still in the first-level cache
    /// when the parser reads what was counted, enough for most elements to fit whole.
    static constexpr std::size_t reach = std::size_t(1) << 12;
    /// Bytes counted at a time, before the last few are counted one by one.
    static constexpr std::size_t block = 64;

    /// The stretch is drawn again when less than a quarter of it is left, so that most elements
    /// fit whole and each byte is counted about once.
    std::size_t refillBelow() const { return static_cast<std::size_t>(end - start) / 4; }

    void draw(const char* p, unsigned int depthLeft, unsigned int maxAttributes) {
        levels = depthLeft;
        start = p;
        const char* const limit = static_cast<std::size_t>(textEnd - p) > reach ? p + reach : textEnd;
        std::size_t opens = 0;
        std::size_t equals = 0;
        const char* q = p;
        while (static_cast<std::size_t>(limit - q) >= block) {
            // Byte-wide sums over a block, which the compiler counts many bytes at a time.
            unsigned char blockOpens = 0;
            unsigned char blockEquals = 0;
            for (std::size_t i = 0; i < block; ++i) {
                blockOpens = static_cast<unsigned char>(blockOpens + (q[i] == '<'));
                blockEquals = static_cast<unsigned char>(blockEquals + (q[i] == '='));
            }
            if (opens + blockOpens > depthLeft || equals + blockEquals > maxAttributes) break;
            opens += blockOpens;
            equals += blockEquals;
            q += block;
        }
        for (; q < limit; ++q) {
            if (*q == '<' && ++opens > depthLeft) break;
            if (*q == '=' && ++equals > maxAttributes) break;
        }
        end = const_cast<char*>(q);
    }

    char* const textEnd;
    const char* start;
    char* end;
    unsigned int levels = 0;
};

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

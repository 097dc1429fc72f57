/*
 * Loads a packet's words and rewinds to its first bit; `total` stays 0 until the words are read,
 * so after a failure `take` yields no bits.
 */
#include "platform/jt/JtCodeText.h"

namespace jt {

bool CodeText::read(ByteReader& in, std::uint64_t bitCount) {
    words.clear();
    total = 0;
    position = 0;
    const std::int32_t count = in.i32();
    if (!in.ok() || count < 0 || !in.fits(std::uint64_t(count), 4)) return in.fail(), false;
    // Surplus words are accepted; 33 bits with a count of 1 fail, as 33 > 32.
    if (bitCount > std::uint64_t(count) * 32) return in.fail(), false;
    words.resize(std::size_t(count));
    if (!in.readU32s(words.data(), words.size())) return false;
    total = bitCount;
    return in.ok();
}

bool CodeText::readWords(ByteReader& in, std::uint64_t bitCount) {
    words.clear();
    total = 0;
    position = 0;
    // Rounds up: 33 bits give 64 / 32 = 2 words.
    const std::uint64_t count = (bitCount + 31) / 32;
    if (!in.fits(count, 4)) return false;
    words.resize(std::size_t(count));
    if (!in.readU32s(words.data(), words.size())) return false;
    total = bitCount;
    return in.ok();
}

}  // namespace jt

#include "platform/jt/JtSymbolCodecs.h"

#include <algorithm>

namespace jt {

bool decodeBitlength(CodeText& code, std::size_t count, std::int32_t* out) {
    constexpr int kStep = 2;
    // The bits past the code text's end read as zeros; a packet that takes any of them is refused
    // (its count, at most its bits, bounds the reading).
    PaddedBits bits(code);
    int width = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (bits.take(1)) {
            // A run of equal bits, each a step up (1) or down (0), ended by the other bit.
            const std::uint32_t direction = bits.take(1);
            do {
                width += direction ? kStep : -kStep;
                if (width < 0 || width > 32) return false;
            } while (bits.take(1) == direction);
        }
        out[i] = signExtended(bits.take(unsigned(width)), unsigned(width));
    }
    if (bits.overran()) return false;
    bits.finish(code);
    return true;
}

namespace {

// A 10.x header value: 4-bit nibbles, least significant first, each followed by a bit that is 1
// when another nibble follows; the value is sign-extended from its nibbles. At most eight.
bool takeNibbles(CodeText& code, std::uint32_t& value) {
    value = 0;
    unsigned nibbles = 0;
    std::uint32_t more = 0;
    do {
        std::uint32_t nibble = 0;
        if (nibbles == 8 || !code.take(4, nibble)) return false;
        value |= nibble << (4 * nibbles++);
        if (!code.take(1, more)) return false;
    } while (more);
    if (nibbles < 8) {
        const std::uint32_t sign = 1u << (4 * nibbles - 1);
        value = (value ^ sign) - sign;
    }
    return true;
}

// The min and max values of a fixed-width header: in 9.5 the widths of both in 6 bits each, then
// both as signed numbers of those widths; in 10.x both as nibbles.
bool takeMinMax(CodeText& code, BitlengthHeader header, std::uint32_t& min, std::uint32_t& max) {
    if (header == BitlengthHeader::nibbles) return takeNibbles(code, min) && takeNibbles(code, max);
    std::uint32_t minBits = 0, maxBits = 0;
    std::int32_t signedMin = 0, signedMax = 0;
    if (!code.take(6, minBits) || !code.take(6, maxBits) || minBits > 32 || maxBits > 32) return false;
    if (!code.takeSigned(minBits, signedMin) || !code.takeSigned(maxBits, signedMax)) return false;
    min = std::uint32_t(signedMin);
    max = std::uint32_t(signedMax);
    return true;
}

unsigned bitLength(std::uint32_t v) {
    unsigned n = 0;
    for (; v; v >>= 1) ++n;
    return n;
}

}  // namespace

bool decodeBitlengthRuns(CodeText& code, std::size_t count, BitlengthHeader header, std::vector<std::int32_t>& out) {
    std::uint32_t variable = 0;
    if (!code.take(1, variable)) return false;
    if (!variable) {
        std::uint32_t min = 0, max = 0;
        if (!takeMinMax(code, header, min, max)) return false;
        const unsigned width = bitLength(max - min);
        // Fixed-width fields fill the rest of the code text exactly.
        if (code.bitsLeft() != std::uint64_t(count) * width) return false;
        const std::size_t start = out.size();
        out.resize(start + count);
        return code.takeFields<false>(width, count, min, out.data() + start);
    }

    std::uint32_t mean = 0, valueBits = 4, lengthBits = 4;
    if (header == BitlengthHeader::nibbles) {
        if (!takeNibbles(code, mean)) return false;
    } else {
        if (!code.take(32, mean) || !code.take(3, valueBits) || !code.take(3, lengthBits)) return false;
        if (valueBits == 0) return false;  // no width change could be told from its continuation
    }
    const std::int32_t mostNegative = -(std::int32_t(1) << (valueBits - 1));
    const std::int32_t mostPositive = (std::int32_t(1) << (valueBits - 1)) - 1;
    // A run gives at most 2^7 - 1 values and takes at least 2 bits: more values than that bounds
    // cannot be in the code text.
    if (count > 64 * (code.bitsLeft() + 1)) return false;
    const std::size_t start = out.size();
    out.resize(start + count);
    std::int32_t* values = out.data() + start;
    std::int64_t width = 0;
    std::size_t left = count;
    while (left > 0) {
        std::int32_t delta = 0;
        do {
            if (!code.takeSigned(valueBits, delta)) return false;
            width += delta;
        } while (delta == mostNegative || delta == mostPositive);
        if (width < 0 || width > 32) return false;
        std::uint32_t run = 0;
        if (!code.take(lengthBits, run) || run > left) return false;
        if (!code.takeFields<true>(unsigned(width), run, mean, values)) return false;
        values += run;
        left -= run;
    }
    return code.bitsLeft() == 0;
}

}  // namespace jt

#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/jt/JtByteReader.h"

namespace jt {

/// `field`, of `width` bits (0..32), as a two's complement number of that width (0 for none).
inline std::int32_t signExtended(std::uint32_t field, unsigned width) {
    const std::uint32_t sign = std::uint32_t((std::uint64_t(1) << width) >> 1);
    return std::int32_t((field ^ sign) - sign);
}

/// The code text of a packet: 32-bit words in the file's byte order whose bits are read from
/// the most significant down, of which only the first `bitCount` count.
class CodeText {
public:
    /// Reads the VecU32 (I32 count, then the words) of a JT 8 packet; fails for a count the bytes
    /// cannot hold or words too few for `bitCount` bits.
    bool read(ByteReader& in, std::uint64_t bitCount);
    /// Reads the bare words of a second- or third-generation packet: just enough for `bitCount`
    /// bits, with no count of their own; fails when the bytes cannot hold them.
    bool readWords(ByteReader& in, std::uint64_t bitCount);

    std::uint64_t bitCount() const { return total; }
    std::uint64_t bitsLeft() const { return total - position; }

    /// The next `count` bits (0..32) as an unsigned number, first bit highest; false, reading
    /// nothing, when fewer are left.
    bool take(unsigned count, std::uint32_t& value) {
        if (count > bitsLeft()) return false;
        value = peek(count);
        position += count;
        return true;
    }
    /// The next `count` bits (0..32) as a two's complement number of that width (0 for none).
    bool takeSigned(unsigned count, std::int32_t& value) {
        std::uint32_t field = 0;
        if (!take(count, field)) return false;
        value = signExtended(field, count);
        return true;
    }

    /// `count` fields of `width` bits (0..32) each, as unsigned numbers or (`Signed`) two's
    /// complement numbers of that width, with `bias` added as 32-bit sums wrap; false, taking
    /// nothing, when fewer bits are left.
    template <bool Signed>
    bool takeFields(unsigned width, std::size_t count, std::uint32_t bias, std::int32_t* out) {
        if (std::uint64_t(count) * width > bitsLeft()) return false;
        const std::uint32_t sign = Signed ? std::uint32_t((std::uint64_t(1) << width) >> 1) : 0;
        if (width == 0) {
            for (std::size_t i = 0; i < count; ++i) out[i] = std::int32_t(bias);
            return true;
        }
        const std::uint32_t* word = words.data();
        const std::size_t last = words.size() - 1;
        std::uint64_t at = position;
        for (std::size_t i = 0; i < count; ++i, at += width) {
            const std::size_t index = std::size_t(at >> 5);
            const std::uint64_t pair = std::uint64_t(word[index]) << 32 | (index < last ? word[index + 1] : 0u);
            const std::uint32_t field = std::uint32_t((pair << (at & 31)) >> (64 - width));
            out[i] = std::int32_t(((field ^ sign) - sign) + bias);
        }
        position = at;
        return true;
    }

private:
    friend class PaddedBits;

    std::uint32_t peek(unsigned count) const {
        if (count == 0) return 0;
        const std::size_t index = position >> 5;
        const unsigned offset = position & 31;
        std::uint64_t pair = std::uint64_t(words[index]) << 32;
        if (index + 1 < words.size()) pair |= words[index + 1];
        return std::uint32_t((pair << offset) >> (64 - count));
    }

    std::vector<std::uint32_t> words;
    std::uint64_t total = 0;
    std::uint64_t position = 0;
};

/// A code text's bits from its position on, followed by zeros without end, taken from a 64-bit
/// buffer up to 32 at a time: the way the arithmetic decoder reads, going on past the last bit,
/// and the Huffman decoder, looking codes up by more bits than the last one may have.
/// `finish` moves the code text's position to the bits taken, at most to its end.
class PaddedBits {
public:
    explicit PaddedBits(const CodeText& code)
        : words(code.words.data()), total(code.total), start(code.position), next(code.position >> 5) {
        // The whole word holding the position, then the bits before it dropped.
        fill();
        const unsigned offset = unsigned(code.position & 31);
        buffer <<= offset;
        held -= offset;
    }

    /// The next `count` bits (0..32), first bit highest.
    std::uint32_t take(unsigned count) {
        const std::uint32_t value = peek(count);
        skip(count);
        return value;
    }
    /// The next `count` bits (0..32) without taking them.
    std::uint32_t peek(unsigned count) {
        if (held < count) fill();
        return std::uint32_t((buffer >> 32) >> (32 - count));
    }
    /// Takes `count` bits (0..32) of those peeked.
    void skip(unsigned count) {
        buffer <<= count;
        held -= count;
        taken += count;
    }
    /// How many of the bits taken lay past the code text's end.
    std::uint64_t pastEnd() const { return start + taken > total ? start + taken - total : 0; }
    /// Whether any bit taken lay past the code text's end.
    bool overran() const { return taken > total - start; }
    void finish(CodeText& code) const { code.position = start + taken > total ? total : start + taken; }

private:
    // Appends the next word, its bits past the end and any word beyond it read as zeros.
    void fill() {
        const std::uint64_t first = std::uint64_t(next) * 32;
        std::uint32_t word = 0;
        if (first < total) {
            word = words[next];
            if (total - first < 32) word &= ~(0xffffffffu >> (total - first));
        }
        buffer |= std::uint64_t(word) << (32 - held);
        held += 32;
        ++next;
    }

    const std::uint32_t* words;
    std::uint64_t total, start;
    std::uint64_t next;  // the word to fill from
    std::uint64_t buffer = 0;
    unsigned held = 0;  // bits in the buffer, from its top
    std::uint64_t taken = 0;
};

}  // namespace jt

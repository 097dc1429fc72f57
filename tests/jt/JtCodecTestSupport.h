#pragma once
// Writers for the few JT structures the codec tests need, little endian: bit fields, probability
// context tables, code text, and whole Int32 packets, plus an arithmetic encoder of the decoder's
// 16-bit kind so that arithmetic packets can be made from symbols.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/jt/JtByteReader.h"

namespace jt::test {

/// Bits, most significant first, into bytes (probability contexts) or into 32-bit words (code text).
class BitWriter {
public:
    void put(std::uint64_t value, unsigned count) {
        for (unsigned i = count; i-- > 0;) bit(unsigned(value >> i) & 1u);
    }
    void bit(unsigned b) {
        if (bits % 8 == 0) bytes.push_back(0);
        if (b) bytes.back() |= std::uint8_t(0x80u >> (bits % 8));
        ++bits;
    }
    /// A code written as text, "0110".
    void code(const std::string& text) {
        for (char c : text) bit(c == '1');
    }
    std::uint64_t size() const { return bits; }
    const std::vector<std::uint8_t>& data() const { return bytes; }
    /// The bits as 32-bit words, the last one padded with zeros.
    std::vector<std::uint32_t> words() const {
        std::vector<std::uint32_t> out((bits + 31) / 32, 0);
        for (std::size_t i = 0; i < bytes.size(); ++i) out[i / 4] |= std::uint32_t(bytes[i]) << (24 - 8 * (i % 4));
        return out;
    }

private:
    std::vector<std::uint8_t> bytes;
    std::uint64_t bits = 0;
};

/// A little-endian byte stream.
class Stream {
public:
    void u8(std::uint8_t v) { out.push_back(v); }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
    }
    void i32(std::int32_t v) { u32(std::uint32_t(v)); }
    void f32(float v) {
        std::uint32_t bits;
        static_assert(sizeof bits == sizeof v, "32-bit float");
        std::memcpy(&bits, &v, 4);
        u32(bits);
    }
    void bytes(const std::vector<std::uint8_t>& more) { out.insert(out.end(), more.begin(), more.end()); }
    void append(const Stream& more) { bytes(more.out); }
    /// The VecU32 of code text: word count, then the words.
    void codeText(const BitWriter& bits) {
        const std::vector<std::uint32_t> words = bits.words();
        i32(std::int32_t(words.size()));
        for (std::uint32_t w : words) u32(w);
    }
    ByteReader reader() const { return ByteReader(out.data(), out.size(), false); }
    std::vector<std::uint8_t> out;
};

/// One probability context table entry as the file holds it (the symbol without its +2).
struct Entry {
    std::int32_t symbol;
    std::uint32_t count;
    std::uint32_t value;  // associated value less the table's min value; table 0 only
    std::uint32_t next;
};

inline unsigned bitsFor(std::uint64_t v) {
    unsigned n = 0;
    while (v >> n) ++n;
    return n;
}

/// Int32 Probability Contexts: the table count, the tables with fields just wide enough, padding.
inline void writeContexts(Stream& s, const std::vector<std::vector<Entry>>& tables, std::int32_t minValue) {
    s.u8(std::uint8_t(tables.size()));
    BitWriter b;
    unsigned valueBits = 0;
    for (const Entry& e : tables[0]) valueBits = std::max(valueBits, bitsFor(e.value));
    for (std::size_t t = 0; t < tables.size(); ++t) {
        unsigned symbolBits = 0, countBits = 0, nextBits = 0;
        for (const Entry& e : tables[t]) {
            symbolBits = std::max(symbolBits, bitsFor(std::uint32_t(e.symbol + 2)));
            countBits = std::max(countBits, bitsFor(e.count));
            nextBits = std::max(nextBits, bitsFor(e.next));
        }
        b.put(tables[t].size(), 32);
        b.put(symbolBits, 6);
        b.put(countBits, 6);
        if (t == 0) b.put(valueBits, 6);
        b.put(nextBits, 6);
        if (t == 0) b.put(std::uint32_t(minValue), 32);
        for (const Entry& e : tables[t]) {
            b.put(std::uint32_t(e.symbol + 2), symbolBits);
            b.put(e.count, countBits);
            if (t == 0) b.put(e.value, valueBits);
            b.put(e.next, nextBits);
        }
    }
    s.bytes(b.data());
}

/// A Null-codec packet: the values as they stand.
inline Stream nullPacket(const std::vector<std::int32_t>& values) {
    Stream s;
    s.u8(0);
    s.i32(std::int32_t(values.size()));
    for (std::int32_t v : values) s.i32(v);
    return s;
}

/// Whether `v` fits a two's complement field of `width` bits (only 0 fits none).
inline bool fitsSigned(std::int64_t v, int width) {
    if (width == 0) return v == 0;
    return v >= -(std::int64_t(1) << (width - 1)) && v < (std::int64_t(1) << (width - 1));
}

/// The Bitlength code of `values`: the field width steps by 2 up to what a value needs, and down
/// while 2 fewer bits still hold it.
inline BitWriter bitlengthCode(const std::vector<std::int32_t>& values) {
    BitWriter b;
    int width = 0;
    for (std::int32_t v : values) {
        int need = 0;
        while (!fitsSigned(v, need)) ++need;
        if (need > width) {
            b.bit(1);
            while (width < need) b.bit(1), width += 2;
            b.bit(0);
        } else if (width - 2 >= need) {
            b.bit(1);
            while (width - 2 >= need) b.bit(0), width -= 2;
            b.bit(1);
        } else {
            b.bit(0);
        }
        b.put(std::uint32_t(v) & (width == 32 ? 0xffffffffu : (1u << width) - 1u), unsigned(width));
    }
    return b;
}

inline Stream bitlengthPacket(const std::vector<std::int32_t>& values) {
    const BitWriter code = bitlengthCode(values);
    Stream s;
    s.u8(1);
    s.i32(std::int32_t(code.size()));
    s.i32(std::int32_t(values.size()));
    s.codeText(code);
    return s;
}

/// A Huffman (2) or Arithmetic (3) packet from its parts; `outOfBand` is the nested packet,
/// written when `outOfBandCount` is not 0; `symbolCount` is written for two tables.
inline Stream codedPacket(std::uint8_t codec, const std::vector<std::vector<Entry>>& tables, std::int32_t minValue,
                          std::int32_t outOfBandCount, const Stream& outOfBand, const BitWriter& code,
                          std::int32_t valueCount, std::int32_t symbolCount = -1) {
    Stream s;
    s.u8(codec);
    writeContexts(s, tables, minValue);
    s.i32(outOfBandCount);
    if (outOfBandCount) s.append(outOfBand);
    s.i32(std::int32_t(code.size()));
    s.i32(valueCount);
    if (tables.size() > 1) s.i32(symbolCount);
    s.codeText(code);
    return s;
}

/// The 16-bit arithmetic encoder the decoder inverts: each symbol narrows [low, high] to its
/// share of the table's total, equal top bits are shifted out, underflow is held back.
class ArithmeticEncoder {
public:
    void encode(std::uint32_t cumulative, std::uint32_t count, std::uint32_t total) {
        const std::uint32_t range = high - low + 1;
        high = low + range * (cumulative + count) / total - 1;
        low = low + range * cumulative / total;
        for (;;) {
            if (((high ^ low) & 0x8000) == 0) {
                emit(high >> 15);
            } else if ((low & 0x4000) && !(high & 0x4000)) {
                ++pending;
                low &= 0x3fff;
                high |= 0x4000;
            } else {
                break;
            }
            low = (low << 1) & 0xffff;
            high = ((high << 1) | 1) & 0xffff;
        }
    }
    /// Ends the code: enough bits to land inside the last range.
    BitWriter finish() {
        ++pending;
        emit((low >> 14) & 1);
        return bits;
    }

private:
    void emit(unsigned b) {
        bits.bit(b);
        for (; pending > 0; --pending) bits.bit(!b);
    }
    std::uint32_t low = 0, high = 0xffff;
    unsigned pending = 0;
    BitWriter bits;
};

}  // namespace jt::test

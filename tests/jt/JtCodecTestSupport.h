#pragma once
// Writers for the few JT structures the codec tests need, little endian: bit fields, probability
// context tables, code text, and whole Int32 packets of the JT 8 layout and of the second (9.5)
// and third (10.x) generations, plus an arithmetic encoder of the decoder's 16-bit kind so that
// arithmetic packets can be made from symbols.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/jt/JtByteReader.h"
#include "platform/jt/JtInt32Packet.h"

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

// Second- and third-generation packets (9.5 and 10.x): the value count first; code text as bare
// words after its bit count.

/// The words of `bits` with no count of their own.
inline void bareWords(Stream& s, const BitWriter& bits) {
    for (std::uint32_t w : bits.words()) s.u32(w);
}

/// The packet of no values: its count, 0, and nothing else.
inline Stream emptyPacket() {
    Stream s;
    s.i32(0);
    return s;
}

/// A later-generation Null packet: the count, codec 0, the length in bytes, the values.
inline Stream laterNullPacket(const std::vector<std::int32_t>& values) {
    Stream s;
    s.i32(std::int32_t(values.size()));
    if (values.empty()) return s;
    s.u8(0);
    s.i32(std::int32_t(4 * values.size()));
    for (std::int32_t v : values) s.i32(v);
    return s;
}

/// A later-generation packet of codec 1 or 3 up to its code text: the count, the codec, the bit
/// count, the words.
inline Stream laterCodeText(std::uint8_t codec, std::int32_t valueCount, const BitWriter& code) {
    Stream s;
    s.i32(valueCount);
    s.u8(codec);
    s.i32(std::int32_t(code.size()));
    bareWords(s, code);
    return s;
}

/// The fewest bits that hold `v` in two's complement (0 for 0, 32 at most).
inline unsigned signedBits(std::int64_t v) {
    unsigned n = 0;
    while (!fitsSigned(v, int(n))) ++n;
    return n;
}

/// A 10.x Bitlength header value: the fewest 4-bit nibbles whose sign extension is `v`, least
/// significant first, each followed by 1 when another follows.
inline void nibbles(BitWriter& b, std::int32_t v) {
    const unsigned count = std::max(1u, (signedBits(v) + 3) / 4);
    for (unsigned i = 0; i < count; ++i) {
        b.put((std::uint32_t(v) >> (4 * i)) & 0xf, 4);
        b.bit(i + 1 < count);
    }
}

/// The fixed-width Bitlength code (mode bit 0) of `values` between `min` and `max`: the header
/// of `generation` (9.5: the widths of min and max in 6 bits, then both; 10.x: both as nibbles),
/// then each value less min in the bit length of max - min.
inline BitWriter fixedWidthCode(PacketGeneration generation, const std::vector<std::int32_t>& values, std::int32_t min,
                                std::int32_t max) {
    BitWriter b;
    b.bit(0);
    if (generation == PacketGeneration::second) {
        b.put(signedBits(min), 6);
        b.put(signedBits(max), 6);
        b.put(std::uint32_t(min), signedBits(min));
        b.put(std::uint32_t(max), signedBits(max));
    } else {
        nibbles(b, min);
        nibbles(b, max);
    }
    const unsigned width = bitsFor(std::uint32_t(max) - std::uint32_t(min));
    for (std::int32_t v : values) b.put(std::uint32_t(v) - std::uint32_t(min), width);
    return b;
}
inline BitWriter fixedWidthCode(PacketGeneration generation, const std::vector<std::int32_t>& values) {
    return fixedWidthCode(generation, values, *std::min_element(values.begin(), values.end()),
                          *std::max_element(values.begin(), values.end()));
}

/// The run Bitlength code (mode bit 1) of `values` about `mean`: the header (9.5: the mean in 32
/// bits, then the widths of a width change and of a run length in 3 bits each; 10.x: the mean as
/// nibbles, both widths 4), then runs of values that need one field width, each a width change
/// (the most negative or most positive change continued by another), a run length and the values
/// less the mean.
inline BitWriter runsCode(PacketGeneration generation, const std::vector<std::int32_t>& values, std::int32_t mean,
                          unsigned changeBits = 4, unsigned lengthBits = 4) {
    BitWriter b;
    b.bit(1);
    if (generation == PacketGeneration::second) {
        b.put(std::uint32_t(mean), 32);
        b.put(changeBits, 3);
        b.put(lengthBits, 3);
    } else {
        nibbles(b, mean);
        changeBits = lengthBits = 4;
    }
    const std::int32_t mostNegative = -(1 << (changeBits - 1)), mostPositive = (1 << (changeBits - 1)) - 1;
    const std::size_t longest = (std::size_t(1) << lengthBits) - 1;
    int width = 0;
    for (std::size_t i = 0; i < values.size();) {
        const auto residual = [&](std::size_t k) {
            return std::int32_t(std::uint32_t(values[k]) - std::uint32_t(mean));
        };
        const int need = int(signedBits(residual(i)));
        std::size_t run = 1;
        while (i + run < values.size() && run < longest && int(signedBits(residual(i + run))) == need) ++run;
        int change = need - width;
        for (;;) {
            const int step = std::max(mostNegative, std::min(mostPositive, change));
            b.put(std::uint32_t(step), changeBits);
            change -= step;
            if (step != mostNegative && step != mostPositive) break;
        }
        width = need;
        b.put(run, lengthBits);
        for (std::size_t k = i; k < i + run; ++k)
            b.put(std::uint32_t(residual(k)) & (width == 32 ? 0xffffffffu : (1u << width) - 1u), unsigned(width));
        i += run;
    }
    return b;
}

/// The one probability context table of a later-generation packet. 9.5: the entry count in 16
/// bits, the symbol, count and value widths in 6 bits each, the min value in 32; entries of the
/// symbol plus 2 (the escape -2 as 0), the count and the value. 10.x: the widths of the count in
/// 6 bits and of the value in 7, entries of an escape flag (the symbol -2), the count and the
/// value. Fields just wide enough, or `valueBits` when given; padding to the byte.
inline void writeLaterContext(Stream& s, PacketGeneration generation, const std::vector<Entry>& table,
                              std::int32_t minValue, int valueBits = -1) {
    BitWriter b;
    unsigned symbolBits = 0, countBits = 0, widest = 0;
    for (const Entry& e : table) {
        symbolBits = std::max(symbolBits, bitsFor(std::uint32_t(e.symbol + 2)));
        countBits = std::max(countBits, bitsFor(e.count));
        widest = std::max(widest, bitsFor(e.value));
    }
    const unsigned width = valueBits < 0 ? widest : unsigned(valueBits);
    const bool third = generation == PacketGeneration::third;
    b.put(table.size(), 16);
    if (!third) b.put(symbolBits, 6);
    b.put(countBits, 6);
    b.put(width, third ? 7 : 6);
    b.put(std::uint32_t(minValue), 32);
    for (const Entry& e : table) {
        if (third)
            b.bit(e.symbol == -2);
        else
            b.put(std::uint32_t(e.symbol + 2), symbolBits);
        b.put(e.count, countBits);
        b.put(e.value, width);
    }
    s.bytes(b.data());
}

/// The arithmetic code of a run of entries of one table.
inline BitWriter arithmeticCode(const std::vector<Entry>& table, const std::vector<std::size_t>& entries) {
    std::uint32_t total = 0;
    for (const Entry& e : table) total += e.count;
    ArithmeticEncoder encoder;
    for (std::size_t index : entries) {
        std::uint32_t cumulative = 0;
        for (std::size_t i = 0; i < index; ++i) cumulative += table[i].count;
        encoder.encode(cumulative, table[index].count, total);
    }
    return encoder.finish();
}

/// A table of one entry per count (entry i standing for i * 3 above the table's min value) and
/// 3,000 entries drawn from it in proportion to their counts, by a fixed generator.
struct SkewedDraws {
    std::vector<Entry> table;
    std::vector<std::size_t> picks;
};
inline SkewedDraws skewedDraws(const std::vector<std::uint32_t>& counts) {
    SkewedDraws draws;
    std::uint32_t total = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        draws.table.push_back({std::int32_t(i), counts[i], std::uint32_t(i * 3), 0});
        total += counts[i];
    }
    std::uint32_t state = 12345;
    for (int n = 0; n < 3000; ++n) {
        state = state * 1103515245u + 12345u;
        std::uint32_t pick = (state >> 8) % total, entry = 0, cumulative = 0;
        while (pick >= cumulative + counts[entry]) cumulative += counts[entry++];
        draws.picks.push_back(entry);
    }
    return draws;
}

/// A later-generation Arithmetic packet: the code text, the table, then `outOfBand` as it stands
/// (pass the empty packet for a 9.5 packet of no escapes; nothing for a 10.x one).
inline Stream laterArithmeticPacket(PacketGeneration generation, const std::vector<Entry>& table, std::int32_t minValue,
                                    const BitWriter& code, std::int32_t valueCount, const Stream& outOfBand) {
    Stream s = laterCodeText(3, valueCount, code);
    writeLaterContext(s, generation, table, minValue);
    s.append(outOfBand);
    return s;
}

/// A Chopper packet: the chop bits, the bias and span bits, the packets of the high and the low bits.
inline Stream chopperPacket(std::int32_t valueCount, std::uint8_t chopBits, std::int32_t bias, std::uint8_t spanBits,
                            const Stream& high, const Stream& low) {
    Stream s;
    s.i32(valueCount);
    s.u8(4);
    s.u8(chopBits);
    s.i32(bias);
    s.u8(spanBits);
    s.append(high);
    s.append(low);
    return s;
}

/// A Chopper packet of chop bits 0: one plain packet of the values follows.
inline Stream unchoppedPacket(std::int32_t valueCount, const Stream& inner) {
    Stream s;
    s.i32(valueCount);
    s.u8(4);
    s.u8(0);
    s.append(inner);
    return s;
}

/// A Move-to-Front packet (10.x): the packet of window values, then that of window offsets.
inline Stream moveToFrontPacket(std::int32_t valueCount, const Stream& windowValues, const Stream& offsets) {
    Stream s;
    s.i32(valueCount);
    s.u8(5);
    s.append(windowValues);
    s.append(offsets);
    return s;
}

}  // namespace jt::test

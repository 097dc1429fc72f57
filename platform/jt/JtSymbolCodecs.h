#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/jt/JtCodeText.h"
#include "platform/jt/JtProbabilityContext.h"

namespace jt {

/// Where decoded symbols become values: each symbol, an entry of the table it was decoded with,
/// emits its value, the next out-of-band value, or nothing, onto `out`, up to `capacity` values.
/// `out` is given room for `initialRoom` values at first and grows as values come beyond them (so
/// that a count the code text cannot back costs no memory). Values reach `out` in chunks:
/// `finish` moves the last one.
class ValueSink {
public:
    ValueSink(const ProbabilityContexts& contexts, const std::int32_t* outOfBand, std::size_t outOfBandCount,
              std::vector<std::int32_t>& out, std::size_t capacity, std::size_t initialRoom)
        : tables{contexts.tables[0].data(), contexts.tables[1].data()},
          outOfBand(outOfBand),
          outOfBandCount(outOfBandCount),
          out(out),
          capacity(capacity),
          limit(capacity < kChunk ? capacity : kChunk) {
        out.reserve(initialRoom < capacity ? initialRoom : capacity);
    }

    /// Emits for entry `index` of table `table` and sets `table` to the one the next symbol uses;
    /// false for more values than there is room for, out-of-band values run out, or a symbol of
    /// table 1 that table 0 does not know.
    bool symbol(unsigned& table, std::size_t index) {
        const ContextEntry& entry = tables[table][index];
        table = entry.next;
        return act(entry);
    }

    /// Emits for entry `index` of the one table of a packet that has one, as `symbol` does.
    bool symbol(std::size_t index) { return act(tables[0][index]); }

    /// Emits for `count` entries (at most kBatch) of the one table of a packet that has one, as
    /// `symbol` does for each.
    bool symbols(const std::uint32_t* indices, std::size_t count) {
        if (count > limit - held) flush();
        if (count > limit - held) {
            // Near the capacity: a symbol at a time.
            unsigned table = 0;
            for (std::size_t k = 0; k < count; ++k)
                if (!symbol(table, indices[k])) return false;
            return true;
        }
        const ContextEntry* entries = tables[0];
        std::int32_t* to = chunk + held;
        for (std::size_t k = 0; k < count; ++k) {
            const ContextEntry& entry = entries[indices[k]];
            if (entry.action == ContextEntry::Value) {
                *to++ = entry.value;
            } else if (entry.action == ContextEntry::OutOfBand && outOfBandUsed != outOfBandCount) {
                *to++ = outOfBand[outOfBandUsed++];
            } else if (entry.action != ContextEntry::Nothing) {
                return false;
            }
        }
        held = std::size_t(to - chunk);
        return true;
    }

    static constexpr std::size_t kBatch = 256;

    std::size_t size() const { return out.size() + held; }
    std::size_t outOfBandLeft() const { return outOfBandCount - outOfBandUsed; }
    /// Moves the values not yet in `out` there.
    void finish() { flush(); }

private:
    static constexpr std::size_t kChunk = kBatch;

    bool act(const ContextEntry& entry) {
        if (entry.action == ContextEntry::Value) return emit(entry.value);
        if (entry.action == ContextEntry::OutOfBand)
            return outOfBandUsed != outOfBandCount && emit(outOfBand[outOfBandUsed++]);
        return entry.action == ContextEntry::Nothing;
    }

    bool emit(std::int32_t value) {
        if (held == limit && !flush()) return false;
        chunk[held++] = value;
        return true;
    }
    // Moves the chunk to `out`; false when that fills it to the capacity.
    bool flush() {
        out.insert(out.end(), chunk, chunk + held);
        held = 0;
        const std::size_t left = capacity - out.size();
        limit = left < kChunk ? left : kChunk;
        return limit > 0;
    }

    const ContextEntry* tables[2];
    const std::int32_t* outOfBand;
    std::size_t outOfBandCount;
    std::size_t outOfBandUsed = 0;
    std::vector<std::int32_t>& out;
    std::size_t capacity;
    std::size_t held = 0, limit;
    std::int32_t chunk[kChunk];
};

/// Bitlength codec (8.2.2, C.2): `count` values, each a prefix that keeps the field width or
/// steps it by 2 bits, then the value in that many bits, sign-extended. False when the code text
/// ends early or the width leaves 0..32.
bool decodeBitlength(CodeText& code, std::size_t count, std::int32_t* out);

/// How the header of a second- or third-generation Bitlength code text is written: 9.5 gives the
/// widths of the min and max values in 6 bits each and the block field widths in 3 bits each;
/// 10.x writes min, max and mean as nibbles and has fixed 4-bit block fields.
enum class BitlengthHeader : std::uint8_t { sixBitWidths, nibbles };

/// Bitlength codec of the second and third generations (9.5 Appendix C 2.2, "BitLengthCodec 2";
/// the 10.x Annex B form): a mode bit, 0 for fixed-width fields of the bit length of max - min
/// each, unsigned and biased by min; 1 for runs, each a field width change (a signed delta of the
/// block value width, repeated while it is the most negative or most positive one), a run length
/// and that many signed fields of the width, biased by the mean. `count` values are appended to
/// `out`, which grows as they come; false when the code text ends early or holds bits left over,
/// a run goes beyond `count` or a field width leaves 0..32.
bool decodeBitlengthRuns(CodeText& code, std::size_t count, BitlengthHeader header, std::vector<std::int32_t>& out);

/// Huffman codec (8.2.3, C.3): `symbolCount` symbols, each the path down the tree of its table,
/// bit 1 to the left, with the trees built as the encoder built them; a code is looked up by its
/// first bits (up to 10) and only a longer one walked on from there. False when the code text ends
/// inside a code or the sink refuses a symbol.
bool decodeHuffman(CodeText& code, const ProbabilityContexts& contexts, std::size_t symbolCount, ValueSink& sink);

/// Arithmetic codec (8.2.4, C.4): `symbolCount` symbols decoded with 16-bit registers against
/// the cumulative counts of their tables. False for a table whose counts do not fit 16 bits or a
/// code outside the current range. The decoder reads on past the code text's last bit as zeros;
/// `bitsPastEnd`, when given, is set to how many it read so (an encoder's code ends at most 16
/// bits before the decoder's reading does).
bool decodeArithmetic(CodeText& code, const ProbabilityContexts& contexts, std::size_t symbolCount, ValueSink& sink,
                      std::uint64_t* bitsPastEnd = nullptr);

}  // namespace jt

/*
 * Unpacks the probability tables that precede entropy-coded symbols into entries a decoder can act
 * on directly. Each reader resets its output, pulls fields through a bit cursor laid over the byte
 * reader, and checks the field widths and the space the entries need before sizing a table.
 * Entries then get running count sums and an action. In the two-table form the actions are settled
 * last, because the second table borrows its values from the first. Output is meaningful only when
 * a reader returns true, since a failure can leave a table partly filled.
 */
#include "platform/jt/JtProbabilityContext.h"

#include <algorithm>

namespace jt {
namespace {

// Bits of a byte stream, most significant first; what is left of the last byte read is padding.
class ByteBits {
public:
    explicit ByteBits(ByteReader& in) : in(in) {}

    // Widths up to 32 are expected: with at most 7 bits carried over, the accumulator then stays
    // within 39 bits. A width of 0 reads nothing and gives 0. For example, taking 6 bits from byte
    // 0xB4 gives 45 and keeps two zero bits; taking 6 more with 0xC0 next gives 12 and keeps four.
    std::uint32_t take(unsigned count) {
        // The bits left of the current byte, then whole bytes below them, as many as the count
        // needs; what is not taken stays as the low bits of the current byte.
        std::uint64_t held = current & ((1u << left) - 1u);
        unsigned bits = left;
        while (bits < count) {
            held = held << 8 | in.u8();
            bits += 8;
        }
        left = bits - count;
        current = std::uint8_t(held);
        return std::uint32_t(held >> left);
    }
    std::uint64_t bitsLeft() const { return std::uint64_t(in.remaining()) * 8 + left; }

private:
    ByteReader& in;
    std::uint8_t current = 0;
    unsigned left = 0;
};

// Reads the single table of a second-generation packet, or with `escapeFlag` of a third-generation
// one: a one-bit escape flag in place of the symbol and its width, a 7-bit value width.
bool readSingleTable(ByteReader& in, ProbabilityContexts& out, bool escapeFlag) {
    out = ProbabilityContexts();
    ByteBits bits(in);
    const std::uint32_t entryCount = bits.take(16);
    const unsigned symbolBits = escapeFlag ? 1 : bits.take(6);
    const unsigned countBits = bits.take(6);
    const unsigned valueBits = bits.take(escapeFlag ? 7 : 6);
    const std::uint32_t minValue = bits.take(32);
    if (!in.ok()) return false;
    // A 6-bit width field can say up to 63 and a 7-bit one up to 127, more than take can return.
    if (symbolBits > 32 || countBits > 32 || valueBits > 32) return in.fail(), false;
    const std::uint64_t entryBits = std::uint64_t(symbolBits) + countBits + valueBits;
    // Checked before the resize, so the entry count cannot claim more than the input holds. With
    // 86 bits left and 12-bit entries, 7 entries (84 bits) pass and 8 (96 bits) fail.
    if (entryBits * entryCount > bits.bitsLeft()) return in.failCount(entryCount), false;

    out.tableCount = 1;
    std::vector<ContextEntry>& table = out.tables[0];
    table.resize(entryCount);
    std::uint64_t cumulative = 0;
    for (ContextEntry& entry : table) {
        const std::uint32_t symbol = bits.take(symbolBits);
        const bool escape = escapeFlag ? symbol == 1 : symbol == 0;
        // Unsigned subtraction wraps, so a stored 0 becomes -2 and a stored 5 becomes 3.
        entry.symbol = escapeFlag ? (escape ? -2 : 0) : std::int32_t(symbol - 2u);
        entry.count = bits.take(countBits);
        entry.value = std::int32_t(bits.take(valueBits) + minValue);
        entry.next = 0;
        entry.action = escape ? ContextEntry::OutOfBand : ContextEntry::Value;
        // Counts 3, 5, 2 give 0, 3, 8 and a total of 10. The sum runs in 64 bits and only the
        // entry's copy is clamped, so the total stays exact.
        entry.cumulative = std::uint32_t(std::min<std::uint64_t>(cumulative, UINT32_MAX));
        cumulative += entry.count;
    }
    out.totals[0] = cumulative;
    return in.ok();
}

}  // namespace

bool readProbabilityContext2(ByteReader& in, ProbabilityContexts& out) {
    return readSingleTable(in, out, false);
}

bool readProbabilityContext3(ByteReader& in, ProbabilityContexts& out) {
    return readSingleTable(in, out, true);
}

bool readProbabilityContexts(ByteReader& in, ProbabilityContexts& out) {
    out = ProbabilityContexts();
    const unsigned tableCount = in.u8();
    if (!in.ok() || tableCount < 1 || tableCount > 2) return in.fail(), false;
    out.tableCount = tableCount;

    // One cursor serves both tables: the second starts at the very next bit, without padding
    // between them.
    ByteBits bits(in);
    unsigned valueBits = 0;
    std::int32_t minValue = 0;
    for (unsigned t = 0; t < tableCount; ++t) {
        const std::uint32_t entryCount = bits.take(32);
        const unsigned symbolBits = bits.take(6);
        const unsigned countBits = bits.take(6);
        if (t == 0) valueBits = bits.take(6);
        const unsigned nextBits = bits.take(6);
        if (t == 0) minValue = std::int32_t(bits.take(32));
        if (!in.ok()) return false;
        if (symbolBits > 32 || countBits > 32 || valueBits > 32 || nextBits > 32) return in.fail(), false;
        // Entries whose widths are all 0 take no bits and would pass the space check below at any
        // count, so this cap is what bounds them.
        if (entryCount > kMaxContextEntries) return in.fail(), false;
        const std::uint64_t entryBits = symbolBits + countBits + (t == 0 ? valueBits : 0) + nextBits;
        if (entryBits * entryCount > bits.bitsLeft()) return in.failCount(entryCount), false;

        std::vector<ContextEntry>& table = out.tables[t];
        table.resize(entryCount);
        std::uint64_t cumulative = 0;
        for (ContextEntry& entry : table) {
            entry.symbol = std::int32_t(bits.take(symbolBits) - 2u);
            entry.count = bits.take(countBits);
            if (t == 0) entry.value = std::int32_t(bits.take(valueBits) + std::uint32_t(minValue));
            const std::uint32_t next = bits.take(nextBits);
            // The value indexes the tables, so with a single table only 0 is accepted.
            if (next >= tableCount) return in.fail(), false;
            entry.next = std::uint8_t(next);
            entry.cumulative = std::uint32_t(std::min<std::uint64_t>(cumulative, UINT32_MAX));
            cumulative += entry.count;
        }
        out.totals[t] = cumulative;
    }
    if (!in.ok()) return false;

    // What each symbol emits; table 1 finds its values through table 0's symbols.
    for (ContextEntry& entry : out.tables[0])
        entry.action = entry.symbol == -2 ? ContextEntry::OutOfBand : ContextEntry::Value;
    if (tableCount == 2) {
        std::vector<const ContextEntry*> bySymbol;
        bySymbol.reserve(out.tables[0].size());
        for (const ContextEntry& entry : out.tables[0]) bySymbol.push_back(&entry);
        const auto less = [](const ContextEntry* a, const ContextEntry* b) { return a->symbol < b->symbol; };
        // The sort must be stable: lower_bound lands on the first of equal symbols, so among
        // duplicates the entry read earliest supplies the value. The pointers stay valid because
        // table 0 is not resized again.
        std::stable_sort(bySymbol.begin(), bySymbol.end(), less);
        for (ContextEntry& entry : out.tables[1]) {
            if (entry.symbol == -2) {
                entry.action = ContextEntry::Nothing;
                continue;
            }
            const auto found = std::lower_bound(bySymbol.begin(), bySymbol.end(), entry.symbol,
                                                [](const ContextEntry* e, std::int32_t s) { return e->symbol < s; });
            if (found == bySymbol.end() || (*found)->symbol != entry.symbol) continue;  // Unknown
            // Always Value here, as the escape symbol was handled above.
            entry.action = (*found)->action;
            entry.value = (*found)->value;
        }
    }
    return true;
}

}  // namespace jt

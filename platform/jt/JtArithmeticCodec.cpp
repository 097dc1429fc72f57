#include "platform/jt/JtSymbolCodecs.h"

#include <algorithm>

// On x86-64 the decoding loop is built twice, the second time for processors that count leading
// zeros in one step (LZCNT, where the plain instruction takes several), and the processor's
// answer to CPUID picks one.
#if defined(__GNUC__) && defined(__x86_64__)
#include <cpuid.h>
#define JT_LZCNT_COPY 1
#define JT_LOOP_INLINE __attribute__((always_inline)) inline
#else
#define JT_LOOP_INLINE inline
#endif

namespace jt {
namespace {

unsigned leadingZeros(std::uint32_t bits) {  // of a number that is not 0
#if defined(__GNUC__)
    return unsigned(__builtin_clz(bits));
#else
    unsigned n = 0;
    while (!(bits & (0x80000000u >> n))) ++n;
    return n;
#endif
}

/// How far the 16-bit registers `low` <= `high` shift before the next symbol. Bit by bit, the
/// decoder shifts out a top bit on which they agree and, while underflow threatens (low 01...,
/// high 10...), drops their second bit, after which their top bits are 0 and 1 again. So the
/// shift is the count of agreeing top bits plus the run, under the first bit that differs, of
/// bits where low holds 1 and high 0; 16 when the registers are equal. The bits that shifting
/// brings in (0 into low, 1 into high) are appended, so that the two differ somewhere.
unsigned renormalisingShift(std::uint32_t low, std::uint32_t high) {
    // The registers in the upper half, shifting's bits in the lower.
    const std::uint32_t lowBits = low << 16, highBits = (high << 16) | 0xffff;
    // The bits under the first difference, and those of them outside an underflow run: the
    // highest of these ends the run.
    const std::uint32_t below = 0x7fffffffu >> leadingZeros(lowBits ^ highBits);
    const std::uint32_t stop = ~(lowBits & ~highBits) & below;
    return leadingZeros(stop) - 1;
}

/// A table made ready for decoding: for each entry its share of a range below it and up to its
/// end, the entry of each count below the total when the symbols repay making that list, and
/// the entry of the largest count.
struct Model {
    /// The share of the counts before an entry, ceil(cumulative * 2^32 / total): (range * share)
    /// >> 32 is range * cumulative / total rounded down, for a range up to 2^16 and a total below
    /// it, since the rounding adds less than range / 2^32 <= 2^-16 < 1 / total.
    struct Shares {
        std::uint64_t below, upTo;
    };
    std::uint32_t total = 0;
    std::vector<Shares> shares;
    std::vector<std::uint16_t> byCount;
    std::size_t likeliest = 0;

    void prepare(const std::vector<ContextEntry>& entries, std::uint32_t tableTotal, std::size_t symbolCount) {
        total = tableTotal;
        if (total == 0) return;
        const auto share = [&](std::uint64_t cumulative) { return ((cumulative << 32) + total - 1) / total; };
        shares.resize(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            shares[i] = {share(entries[i].cumulative), share(std::uint64_t(entries[i].cumulative) + entries[i].count)};
            if (entries[i].count > entries[likeliest].count) likeliest = i;
        }
        if (total > 4 * std::uint64_t(symbolCount) + 64 || entries.size() > 0x10000) return;
        // The cumulative counts are the sums the readers made: each entry's counts lie below the total.
        byCount.resize(total);
        for (std::size_t i = 0; i < entries.size(); ++i)
            std::fill_n(byCount.begin() + entries[i].cumulative, entries[i].count, std::uint16_t(i));
    }
};

/// Decodes `symbolCount` symbols into the sink.
JT_LOOP_INLINE bool decodeSymbols(const ProbabilityContexts& contexts, const Model* models, std::size_t symbolCount,
                                  PaddedBits& bits, ValueSink& sink) {
    // The registers low and high = low + range - 1, and the code value as its offset above low.
    std::uint32_t low = 0, range = 0x10000, offset = bits.take(16);
    unsigned table = 0;
    for (std::size_t s = 0; s < symbolCount; ++s) {
        const Model& model = models[table];
        const std::uint32_t total = model.total;
        if (total == 0 || offset >= range) return false;
        // The symbol is the one entry whose share of the range holds the offset. The likeliest
        // entry is tried first: while the processor predicts that branch, the next symbol does
        // not wait for the search below. Else it is the entry whose cumulative range holds the
        // scaled offset (the last one starting at or below it), as the shares of the entries
        // before that one end at or below the offset and those of the ones after it start above.
        std::size_t index = model.likeliest;
        std::uint32_t bottom = std::uint32_t((range * model.shares[index].below) >> 32);
        std::uint32_t top = std::uint32_t((range * model.shares[index].upTo) >> 32);
        if (offset < bottom || offset >= top) {
            const std::uint32_t scaled = ((offset + 1) * total - 1) / range;
            if (scaled >= total) return false;
            if (!model.byCount.empty()) {
                index = model.byCount[scaled];
            } else {
                const std::vector<ContextEntry>& entries = contexts.tables[table];
                const auto after = std::upper_bound(
                    entries.begin(), entries.end(), scaled,
                    [](std::uint32_t c, const ContextEntry& e) { return c < e.cumulative; });
                index = std::size_t(after - entries.begin()) - 1;
            }
            bottom = std::uint32_t((range * model.shares[index].below) >> 32);
            top = std::uint32_t((range * model.shares[index].upTo) >> 32);
            if (top <= bottom) return false;  // a range too narrow for the table: not a valid stream
        }
        low += bottom;
        offset -= bottom;
        range = top - bottom;
        // Shifting leaves low's top bit 0 (below high's); the range and offset scale with it.
        const unsigned shift = renormalisingShift(low, low + range - 1);
        low = (low << shift) & 0x7fff;
        range <<= shift;
        offset = (offset << shift) | bits.take(shift);
        if (!sink.symbol(table, index)) return false;
    }
    return true;
}

/// Decodes `symbolCount` symbols of a packet of one table into the sink, as decodeSymbols does,
/// for a model with its list by count. Its registers and the code text's buffer stay in the
/// processor's registers (the sink cannot reach them), and the table of the next symbol is not
/// waited for; the search's division and lookup may begin before the likeliest entry is tried,
/// since a valid offset always finds an entry.
JT_LOOP_INLINE bool decodeOneTable(const Model& model, std::size_t symbolCount, PaddedBits& codeBits, ValueSink& sink) {
    PaddedBits bits = codeBits;
    const std::uint32_t total = model.total;
    const Model::Shares* shares = model.shares.data();
    const std::uint16_t* byCount = model.byCount.data();
    const std::size_t likeliest = model.likeliest;
    const std::uint64_t likelyBelow = shares[likeliest].below, likelyUpTo = shares[likeliest].upTo;
    std::uint32_t low = 0, range = 0x10000, offset = bits.take(16);
    for (std::size_t s = 0; s < symbolCount; ++s) {
        // Below the range, the scaled offset is below the total.
        if (offset >= range) return false;
        const std::uint32_t scaled = ((offset + 1) * total - 1) / range;
        std::size_t index = byCount[scaled];
        std::uint32_t bottom = std::uint32_t((range * shares[index].below) >> 32);
        std::uint32_t top = std::uint32_t((range * shares[index].upTo) >> 32);
        const std::uint32_t likelyBottom = std::uint32_t((range * likelyBelow) >> 32);
        const std::uint32_t likelyTop = std::uint32_t((range * likelyUpTo) >> 32);
        if (offset - likelyBottom < likelyTop - likelyBottom) {
            index = likeliest;
            bottom = likelyBottom;
            top = likelyTop;
        } else if (top <= bottom) {
            return false;  // a range too narrow for the table: not a valid stream
        }
        low += bottom;
        offset -= bottom;
        range = top - bottom;
        const unsigned shift = renormalisingShift(low, low + range - 1);
        low = (low << shift) & 0x7fff;
        range <<= shift;
        offset = (offset << shift) | bits.take(shift);
        if (!sink.symbol(index)) return false;
    }
    codeBits = bits;
    return true;
}

/// The packet's symbols, by the loop that fits its tables.
JT_LOOP_INLINE bool decodePacket(const ProbabilityContexts& contexts, const Model* models, std::size_t symbolCount,
                                 PaddedBits& bits, ValueSink& sink) {
    if (contexts.tableCount == 1 && models[0].total > 0 && !models[0].byCount.empty())
        return decodeOneTable(models[0], symbolCount, bits, sink);
    return decodeSymbols(contexts, models, symbolCount, bits, sink);
}

#if defined(JT_LZCNT_COPY)
__attribute__((target("lzcnt"))) bool decodePacketWithLzcnt(const ProbabilityContexts& contexts, const Model* models,
                                                            std::size_t symbolCount, PaddedBits& bits,
                                                            ValueSink& sink) {
    return decodePacket(contexts, models, symbolCount, bits, sink);
}

bool hasLzcnt() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid(0x80000001, &a, &b, &c, &d) && (c & (1u << 5));  // the ABM (LZCNT) flag
}
#endif

}  // namespace

bool decodeArithmetic(CodeText& code, const ProbabilityContexts& contexts, std::size_t symbolCount, ValueSink& sink,
                      std::uint64_t* bitsPastEnd) {
    for (unsigned t = 0; t < contexts.tableCount; ++t)
        if (contexts.totals[t] > 0xffff) return false;
    Model models[2];
    for (unsigned t = 0; t < contexts.tableCount; ++t)
        models[t].prepare(contexts.tables[t], std::uint32_t(contexts.totals[t]), symbolCount);

    PaddedBits bits(code);
#if defined(JT_LZCNT_COPY)
    static const bool lzcnt = hasLzcnt();
    const bool decoded = lzcnt ? decodePacketWithLzcnt(contexts, models, symbolCount, bits, sink)
                               : decodePacket(contexts, models, symbolCount, bits, sink);
#else
    const bool decoded = decodePacket(contexts, models, symbolCount, bits, sink);
#endif
    if (!decoded) return false;
    bits.finish(code);
    if (bitsPastEnd) *bitsPastEnd = bits.pastEnd();
    return true;
}

}  // namespace jt

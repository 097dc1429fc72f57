#include "platform/jt/JtSymbolCodecs.h"

#include <algorithm>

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
    const std::uint32_t lowBits = low << 1, highBits = (high << 1) | 1;
    const std::uint32_t differ = lowBits ^ highBits;
    // The bits under the first difference, and those of them outside an underflow run: the
    // highest of these ends the run.
    const std::uint32_t below = (0xffffffffu >> leadingZeros(differ)) >> 1;
    const std::uint32_t stop = ~(differ & lowBits) & below;
    return leadingZeros((stop << 1) | 1) - 15;
}

}  // namespace

bool decodeArithmetic(CodeText& code, const ProbabilityContexts& contexts, std::size_t symbolCount, ValueSink& sink,
                      std::uint64_t* bitsPastEnd) {
    for (unsigned t = 0; t < contexts.tableCount; ++t)
        if (contexts.totals[t] > 0xffff) return false;

    // The registers low and high = low + range - 1, and the code value as its offset above low.
    PaddedBits bits(code);
    std::uint32_t low = 0, range = 0x10000, offset = bits.take(16);
    unsigned table = 0;
    for (std::size_t s = 0; s < symbolCount; ++s) {
        const std::vector<ContextEntry>& entries = contexts.tables[table];
        const std::uint32_t total = std::uint32_t(contexts.totals[table]);
        if (total == 0 || offset >= range) return false;
        const std::uint32_t scaled = ((offset + 1) * total - 1) / range;
        if (scaled >= total) return false;
        // The entry whose cumulative range holds `scaled`: the last one starting at or below it.
        const auto after = std::upper_bound(entries.begin(), entries.end(), scaled,
                                            [](std::uint32_t c, const ContextEntry& e) { return c < e.cumulative; });
        const std::size_t index = std::size_t(after - entries.begin()) - 1;
        const ContextEntry& entry = entries[index];

        const std::uint32_t top = (range * (entry.cumulative + entry.count)) / total;
        const std::uint32_t bottom = (range * entry.cumulative) / total;
        if (top <= bottom) return false;  // a range too narrow for the table: not a valid stream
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
    bits.finish(code);
    if (bitsPastEnd) *bitsPastEnd = bits.pastEnd();
    return true;
}

}  // namespace jt

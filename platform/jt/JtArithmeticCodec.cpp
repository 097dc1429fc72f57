#include "platform/jt/JtSymbolCodecs.h"

#include <algorithm>

namespace jt {

bool decodeArithmetic(CodeText& code, const ProbabilityContexts& contexts, std::size_t symbolCount, ValueSink& sink,
                      std::uint64_t* bitsPastEnd) {
    for (unsigned t = 0; t < contexts.tableCount; ++t)
        if (contexts.totals[t] > 0xffff) return false;

    std::uint64_t pastEnd = 0;
    const auto nextBit = [&] {
        pastEnd += code.bitsLeft() == 0;
        return code.bitOrZero();
    };
    std::uint32_t low = 0, high = 0xffff, value = 0;
    for (int i = 0; i < 16; ++i) value = (value << 1) | nextBit();

    unsigned table = 0;
    for (std::size_t s = 0; s < symbolCount; ++s) {
        const std::vector<ContextEntry>& entries = contexts.tables[table];
        const std::uint32_t total = std::uint32_t(contexts.totals[table]);
        if (total == 0 || value < low || value > high) return false;
        const std::uint32_t range = high - low + 1;
        const std::uint32_t scaled = ((value - low + 1) * total - 1) / range;
        if (scaled >= total) return false;
        // The entry whose cumulative range holds `scaled`: the last one starting at or below it.
        const auto after = std::upper_bound(entries.begin(), entries.end(), scaled,
                                            [](std::uint32_t c, const ContextEntry& e) { return c < e.cumulative; });
        const std::size_t index = std::size_t(after - entries.begin()) - 1;
        const ContextEntry& entry = entries[index];

        const std::uint32_t top = (range * (entry.cumulative + entry.count)) / total;
        const std::uint32_t bottom = (range * entry.cumulative) / total;
        if (top <= bottom) return false;  // a range too narrow for the table: not a valid stream
        high = low + top - 1;
        low = low + bottom;
        for (;;) {
            if (((high ^ low) & 0x8000) == 0) {
                // The top bits agree: shift them out.
            } else if ((low & 0x4000) && !(high & 0x4000)) {
                // Underflow threatens: drop the second bit.
                value ^= 0x4000;
                low &= 0x3fff;
                high |= 0x4000;
            } else {
                break;
            }
            low = (low << 1) & 0xffff;
            high = ((high << 1) | 1) & 0xffff;
            value = ((value << 1) | nextBit()) & 0xffff;
        }
        if (!sink.symbol(table, index)) return false;
    }
    if (bitsPastEnd) *bitsPastEnd = pastEnd;
    return true;
}

}  // namespace jt

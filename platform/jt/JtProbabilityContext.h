#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/jt/JtByteReader.h"

namespace jt {

/// One entry of a probability context table, with what decoding its symbol does.
struct ContextEntry {
    enum Action : std::uint8_t { Value, OutOfBand, Nothing, Unknown };
    std::int32_t symbol = 0;       // the stored symbol less 2; -2 is the escape
    std::uint32_t count = 0;       // occurrence count
    std::uint32_t cumulative = 0;  // sum of the counts before this entry
    std::int32_t value = 0;        // the value emitted for Action::Value
    std::uint8_t next = 0;         // the table the next symbol is decoded with
    Action action = Unknown;
};

/// The one or two probability context tables of a Huffman or Arithmetic packet (8.1.1.1).
/// Entries of table 0 carry their associated value; entries of table 1 carry none and stand for
/// the value of table 0's entry of the same symbol. An escape emits the next out-of-band value
/// in table 0 and nothing in table 1.
struct ProbabilityContexts {
    std::vector<ContextEntry> tables[2];
    std::uint64_t totals[2] = {0, 0};  // sum of each table's counts
    unsigned tableCount = 0;
};

/// The most entries one table may hold.
constexpr std::uint32_t kMaxContextEntries = 1u << 16;

/// Reads Int32 Probability Contexts: the U8 table count (1 or 2), then the bit-packed tables,
/// most significant bit first, and the padding to the next byte. Fails for a table count, field
/// width, entry count or next-context value out of range.
bool readProbabilityContexts(ByteReader& in, ProbabilityContexts& out);

}  // namespace jt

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
/// in table 0 and nothing in table 1. Second- and third-generation packets have one table.
struct ProbabilityContexts {
    std::vector<ContextEntry> tables[2];
    std::uint64_t totals[2] = {0, 0};  // sum of each table's counts
    unsigned tableCount = 0;

    /// Whether table 0 has an escape entry (a third-generation packet then has out-of-band values).
    bool hasEscape() const {
        for (const ContextEntry& entry : tables[0])
            if (entry.action == ContextEntry::OutOfBand) return true;
        return false;
    }
};

/// The most entries one table may hold.
constexpr std::uint32_t kMaxContextEntries = 1u << 16;

/// Reads Int32 Probability Contexts: the U8 table count (1 or 2), then the bit-packed tables,
/// most significant bit first, and the padding to the next byte. Fails for a table count, field
/// width, entry count or next-context value out of range.
bool readProbabilityContexts(ByteReader& in, ProbabilityContexts& out);

/// Reads the one table of a second-generation (JT 9.5 "Mk. 2") packet, bit-packed from the most
/// significant bit: U32{16} entry count, U32{6} symbol, U32{6} occurrence count and U32{6} value
/// field widths, U32{32} min value; per entry the symbol plus 2 (stored 0: the escape), the count
/// and the value less the min value; padding to the next byte. Fails for a field width above 32
/// or entries beyond the bytes.
bool readProbabilityContext2(ByteReader& in, ProbabilityContexts& out);

/// Reads the one table of a third-generation (JT 10.x) packet, bit-packed as above: U32{16} entry
/// count, U32{6} occurrence count and U32{7} value field widths, U32{32} min value; per entry a
/// U32{1} escape flag, the count and the value less the min value; padding to the next byte.
bool readProbabilityContext3(ByteReader& in, ProbabilityContexts& out);

}  // namespace jt

// Int32 Compressed Data Packets: each codec on hand-made packets, the predictors, and packets
// that are truncated or do not add up.
#include <gtest/gtest.h>

#include <climits>

#include "platform/jt/JtCodeText.h"
#include "platform/jt/JtInt32Packet.h"
#include "tests/jt/JtCodecTestSupport.h"

namespace jt {
namespace {

using test::ArithmeticEncoder;
using test::BitWriter;
using test::Entry;
using test::Stream;

std::vector<std::int32_t> decode(const Stream& s, Predictor predictor = Predictor::None, bool* ok = nullptr) {
    ByteReader in = s.reader();
    std::vector<std::int32_t> out;
    const bool decoded = readInt32Packet(in, predictor, out);
    if (ok) *ok = decoded;
    EXPECT_EQ(decoded, in.ok());
    if (decoded) {
        EXPECT_EQ(in.remaining(), 0u) << "the packet ends where its bytes end";
    }
    return out;
}

// Huffman codes for two tie-breaking cases, worked out by hand from the encoder's heap (pushes in
// file order; the first node popped is the left child, bit 1):
//   counts {A 1, B 1, C 2}: C "1", A "01", B "00"
//   counts {E0 1, E1 1, E2 1, E3 1}: E0 "11", E1 "10", E3 "01", E2 "00" (not E2 "01")
// `repeat` copies of the five symbols (many copies take the decoder's table-driven path).
Stream huffmanTiesOfThree(int repeat = 1) {
    const std::vector<std::vector<Entry>> tables = {{{0, 1, 0, 0}, {1, 1, 1, 0}, {2, 2, 2, 0}}};
    BitWriter code;
    for (int r = 0; r < repeat; ++r)
        for (const char* c : {"1", "01", "00", "1", "1"}) code.code(c);
    return test::codedPacket(2, tables, 100, 0, Stream(), code, 5 * repeat);  // values 102 100 101 102 102
}
Stream huffmanTiesOfFour(int repeat = 1) {
    const std::vector<std::vector<Entry>> tables = {{{0, 1, 0, 0}, {1, 1, 1, 0}, {2, 1, 2, 0}, {3, 1, 3, 0}}};
    BitWriter code;
    for (int r = 0; r < repeat; ++r)
        for (const char* c : {"11", "10", "00", "01", "00"}) code.code(c);
    return test::codedPacket(2, tables, 0, 0, Stream(), code, 5 * repeat);  // values 0 1 2 3 2
}

std::vector<std::int32_t> repeated(const std::vector<std::int32_t>& values, int repeat) {
    std::vector<std::int32_t> out;
    for (int r = 0; r < repeat; ++r) out.insert(out.end(), values.begin(), values.end());
    return out;
}

// Table 0: escape (count 1, popped first: "1"), symbol 0 = 7 (count 3: "0"). Values 7, -50, 7,
// 900000 with the two escaped values in a nested Bitlength packet.
Stream huffmanWithOutOfBand() {
    const std::vector<std::vector<Entry>> tables = {{{-2, 1, 0, 0}, {0, 3, 7, 0}}};
    BitWriter code;
    code.code("0101");
    return test::codedPacket(2, tables, 0, 2, test::bitlengthPacket({-50, 900000}), code, 4);
}

// Two tables. Table 0: symbol 0 = 10 (next table 1), symbol 1 = 20, escape; table 1: symbol 1
// (valued through table 0: 20), escape (emits nothing). Symbols 0 | esc, 0 | 1, 1, esc(0) give
// the values 10, 10, 20, 20, -9 from six symbols.
const std::vector<std::vector<Entry>> kTwoTables = {
    {{0, 2, 0, 1}, {1, 2, 10, 0}, {-2, 1, 0, 0}},
    {{1, 1, 0, 0}, {-2, 1, 0, 0}},
};
struct Step {
    unsigned table, entry;
};
const std::vector<Step> kTwoTableSymbols = {{0, 0}, {1, 1}, {0, 0}, {1, 0}, {0, 1}, {0, 2}};

Stream arithmeticOfTwoTables() {
    ArithmeticEncoder encoder;
    for (const Step& s : kTwoTableSymbols) {
        std::uint32_t cumulative = 0, total = 0;
        for (std::size_t i = 0; i < kTwoTables[s.table].size(); ++i) {
            if (i < s.entry) cumulative += kTwoTables[s.table][i].count;
            total += kTwoTables[s.table][i].count;
        }
        encoder.encode(cumulative, kTwoTables[s.table][s.entry].count, total);
    }
    return test::codedPacket(3, kTwoTables, 10, 1, test::nullPacket({-9}), encoder.finish(), 5,
                             std::int32_t(kTwoTableSymbols.size()));
}

Stream huffmanOfTwoTables() {
    // Table 0 (counts 2, 2, 1): the escape is popped first, then symbol 1 (the sift-down takes
    // an equal child), so symbol 0 "1", escape "01", symbol 1 "00". Table 1 (counts 1, 1):
    // symbol 1 "1", escape "0".
    BitWriter code;
    for (const char* c : {"1", "0", "1", "1", "00", "01"}) code.code(c);
    return test::codedPacket(2, kTwoTables, 10, 1, test::nullPacket({-9}), code, 5,
                             std::int32_t(kTwoTableSymbols.size()));
}

TEST(Int32Packet, NullCodecGivesTheValuesAsTheyStand) {
    EXPECT_EQ(decode(test::nullPacket({5, -1, INT_MIN, INT_MAX, 0})),
              (std::vector<std::int32_t>{5, -1, INT_MIN, INT_MAX, 0}));
    EXPECT_TRUE(decode(test::nullPacket({})).empty());
}

TEST(Int32Packet, BitlengthPacketFollowsTheReferencesPrefixExamples) {
    // 32 bits, 4 values, one word: "111110" (four steps up: width 8) 01011010 (90), "1001" (two
    // steps down: width 4) 1101 (-3), "0" 0111 (7), "0" 0000 (0).
    const std::vector<std::int32_t> values = {90, -3, 7, 0};
    Stream little;
    little.bytes({0x01, 0x20, 0, 0, 0, 0x04, 0, 0, 0, 0x01, 0, 0, 0, 0xe0, 0x74, 0x6a, 0xf9});
    EXPECT_EQ(decode(little), values);

    // The same packet in a big-endian file: the words change byte order, the bits do not.
    const std::vector<std::uint8_t> big = {0x01, 0, 0, 0, 0x20, 0, 0, 0, 0x04, 0, 0, 0, 0x01, 0xf9, 0x6a, 0x74, 0xe0};
    ByteReader in(big.data(), big.size(), true);
    std::vector<std::int32_t> out;
    ASSERT_TRUE(readInt32Packet(in, Predictor::None, out));
    EXPECT_EQ(out, values);
}

TEST(Int32Packet, BitlengthRoundTripsEveryWidth) {
    const std::vector<std::vector<std::int32_t>> cases = {
        {0, 0, 0},                           // width 0 throughout, no value bits at all
        {3, 0},                              // ends on a zero after stepping down to width 0
        {1, -1, 2, -2, 100, -100, 1, 0},     // up and down by several steps
        {INT_MIN, INT_MAX, -1, 0, INT_MAX},  // 32-bit fields
        {0, 1 << 20, 0, -(1 << 20), 0, 7, 7, 7},
    };
    for (const auto& values : cases) {
        SCOPED_TRACE(::testing::PrintToString(values));
        EXPECT_EQ(decode(test::bitlengthPacket(values)), values);
    }
}

TEST(Int32Packet, HuffmanTreesBreakTiesAsTheEncodersHeapDid) {
    for (int repeat : {1, 61}) {
        SCOPED_TRACE(repeat);
        EXPECT_EQ(decode(huffmanTiesOfThree(repeat)), repeated({102, 100, 101, 102, 102}, repeat));
        EXPECT_EQ(decode(huffmanTiesOfFour(repeat)), repeated({0, 1, 2, 3, 2}, repeat));
    }
}

// Counts 1, 2, 4 ... 2^13: each merge takes the tree built so far as its left child, so entry
// k > 0 codes as 13 - k ones and a zero, entry 0 as 13 ones; codes longer than the bits a code is
// first looked up by, many of them (the decoder's widest lookup), and one cut short at the end.
TEST(Int32Packet, HuffmanCodesLongerThanTheLookupAreWalkedOn) {
    std::vector<Entry> table;
    for (std::uint32_t k = 0; k < 14; ++k) table.push_back({std::int32_t(k), 1u << k, k, 0});
    const auto codeOf = [](int k) { return k == 0 ? std::string(13, '1') : std::string(13 - k, '1') + "0"; };
    BitWriter code;
    std::vector<std::int32_t> values;
    for (int i = 0; i < 600; ++i) {
        const int k = i * 5 % 14;
        code.code(codeOf(k));
        values.push_back(k);
    }
    EXPECT_EQ(decode(test::codedPacket(2, {table}, 0, 0, Stream(), code, std::int32_t(values.size()))), values);

    // The last code lacks its last bit: the zeros after the code text would complete another one.
    code.code(std::string(12, '1'));
    const Stream cut = test::codedPacket(2, {table}, 0, 0, Stream(), code, std::int32_t(values.size() + 1));
    ByteReader in = cut.reader();
    std::vector<std::int32_t> out;
    EXPECT_FALSE(readInt32Packet(in, Predictor::None, out));
    EXPECT_TRUE(out.empty());
}

TEST(Int32Packet, TableOfOneEntryCodesInNoBits) {
    const std::vector<std::vector<Entry>> tables = {{{0, 9, 4, 0}}};
    for (std::uint8_t codec : {2, 3}) {
        SCOPED_TRACE(int(codec));
        EXPECT_EQ(decode(test::codedPacket(codec, tables, -1, 0, Stream(), BitWriter(), 3)),
                  (std::vector<std::int32_t>{3, 3, 3}));
        // Codes of no bits still give no more values than the packet's bytes bound: as many as
        // the bound allows are decoded, one more or 2^24 - 1 from some thirty bytes are refused.
        const Stream first = test::codedPacket(codec, tables, -1, 0, Stream(), BitWriter(), 1);
        const std::int32_t allowed = std::int32_t(first.out.size() * kMaxValuesPerPacketByte - 1);
        EXPECT_EQ(decode(test::codedPacket(codec, tables, -1, 0, Stream(), BitWriter(), allowed)).size(),
                  std::size_t(allowed));
        for (const std::int32_t count : {allowed + 1, (1 << 24) - 1}) {
            const Stream many = test::codedPacket(codec, tables, -1, 0, Stream(), BitWriter(), count);
            ByteReader in = many.reader();
            std::vector<std::int32_t> values;
            EXPECT_FALSE(readInt32Packet(in, Predictor::None, values)) << count;
            EXPECT_TRUE(values.empty());
        }
    }
}

TEST(Int32Packet, EscapesTakeTheOutOfBandValuesInTurn) {
    EXPECT_EQ(decode(huffmanWithOutOfBand()), (std::vector<std::int32_t>{7, -50, 7, 900000}));
}

TEST(Int32Packet, EmptyCodeTextWithEveryValueOutOfBandCopiesThem) {
    const std::vector<std::vector<Entry>> tables = {{{-2, 1, 0, 0}}};
    for (std::uint8_t codec : {2, 3}) {
        EXPECT_EQ(decode(test::codedPacket(codec, tables, 0, 3, test::bitlengthPacket({4, 5, 6}), BitWriter(), 3)),
                  (std::vector<std::int32_t>{4, 5, 6}));
    }
}

TEST(Int32Packet, SecondTableValuesComeFromTheFirstAndItsEscapeEmitsNothing) {
    const std::vector<std::int32_t> expected = {10, 10, 20, 20, -9};
    EXPECT_EQ(decode(huffmanOfTwoTables()), expected);
    EXPECT_EQ(decode(arithmeticOfTwoTables()), expected);
}

TEST(Int32Packet, ArithmeticDecodesLongSkewedRuns) {
    // Counts that sum to far less than 16 bits and one near it; a zero count in the middle.
    const std::vector<std::vector<std::uint32_t>> countSets = {{5, 3, 0, 1, 7}, {60000, 1, 2, 5000}};
    for (const auto& counts : countSets) {
        const test::SkewedDraws draws = test::skewedDraws(counts);
        std::vector<std::int32_t> expected;
        for (std::size_t entry : draws.picks) expected.push_back(std::int32_t(entry * 3) - 4);
        const Stream s = test::codedPacket(3, {draws.table}, -4, 0, Stream(),
                                           test::arithmeticCode(draws.table, draws.picks),
                                           std::int32_t(expected.size()));
        EXPECT_EQ(decode(s), expected);
    }
}

TEST(Int32Packet, ArithmeticRangesNarrowedToAFewValuesShiftManyBitsAtOnce) {
    // Counts of 1 in a total of 2^14 leave a range of one to four values, one when the range was
    // below half the registers' (as the third entry leaves it): the registers then shift up to all
    // 16 bits, through long underflow runs, in one symbol. Every entry is picked as often. The
    // entries of 3000 symbols are searched for, those of 5000 looked up by count.
    const std::vector<Entry> table = {{0, 1, 0, 0}, {1, 3071, 1, 0}, {2, 6144, 2, 0}, {3, 7167, 3, 0}, {4, 1, 4, 0}};
    for (int symbols : {3000, 5000}) {
        ArithmeticEncoder encoder;
        std::vector<std::int32_t> expected;
        std::uint32_t state = 99;
        for (int n = 0; n < symbols; ++n) {
            state = state * 1103515245u + 12345u;
            const std::uint32_t entry = (state >> 16) % 5;
            std::uint32_t cumulative = 0;
            for (std::uint32_t i = 0; i < entry; ++i) cumulative += table[i].count;
            encoder.encode(cumulative, table[entry].count, 16384);
            expected.push_back(std::int32_t(entry));
        }
        const Stream s =
            test::codedPacket(3, {table}, 0, 0, Stream(), encoder.finish(), std::int32_t(expected.size()));
        EXPECT_EQ(decode(s), expected) << symbols << " symbols";
    }
}

TEST(Int32Packet, ArithmeticCodeTextReadsOnAsZerosFromAnyPosition) {
    // 45 bits in two words; the 19 bits after them are set, and must read as zeros all the same.
    const std::uint32_t words[2] = {0xb5c3e10fu, 0x9a7fffffu};
    const auto bitAt = [&](unsigned i) { return i < 45 ? (words[i / 32] >> (31 - i % 32)) & 1u : 0u; };
    Stream bytes;
    for (std::uint32_t w : words) bytes.u32(w);
    for (unsigned start = 0; start <= 45; ++start)
        for (unsigned count : {1u, 5u, 16u, 32u}) {
            SCOPED_TRACE(testing::Message() << "from bit " << start << ", " << count << " at a time");
            ByteReader in = bytes.reader();
            CodeText code;
            ASSERT_TRUE(code.readWords(in, 45));
            std::uint32_t skipped = 0;
            for (unsigned left = start; left > 0; left -= std::min(left, 32u)) code.take(std::min(left, 32u), skipped);
            PaddedBits bits(code);
            unsigned at = start;
            for (int n = 0; n < 4; ++n) {
                std::uint32_t expected = 0;
                for (unsigned i = 0; i < count; ++i) expected = expected << 1 | bitAt(at++);
                EXPECT_EQ(bits.take(count), expected);
            }
            EXPECT_EQ(bits.pastEnd(), at > 45 ? at - 45 : 0u);
            bits.finish(code);
            EXPECT_EQ(code.bitsLeft(), at < 45 ? 45 - at : 0u);
        }
}

TEST(Int32Packet, PredictorsUnpackResiduals) {
    struct Case {
        Predictor predictor;
        std::vector<std::int32_t> residuals, values;
    };
    const Case cases[] = {
        // the first four values are primers for every predictor
        {Predictor::Lag1, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {Predictor::Lag1, {1, 2, 3, 4, 1, -2}, {1, 2, 3, 4, 5, 3}},
        {Predictor::Lag2, {1, 2, 3, 4, 1, 1}, {1, 2, 3, 4, 4, 5}},
        {Predictor::Stride1, {0, 24, 48, 102, 0, 1}, {0, 24, 48, 102, 156, 211}},
        {Predictor::Stride2, {0, 1, 10, 11, 0, 5}, {0, 1, 10, 11, 20, 26}},
        // strip index: the stride two back and four back when it lies within (-8, 8) ...
        {Predictor::StripIndex, {0, 1, 2, 3, 0, 0}, {0, 1, 2, 3, 4, 5}},
        {Predictor::StripIndex, {10, 0, 3, 0, 0}, {10, 0, 3, 0, -4}},
        // ... otherwise the value two back plus 2
        {Predictor::StripIndex, {0, 5, 8, 6, 1}, {0, 5, 8, 6, 11}},
        {Predictor::StripIndex, {0, 0, -8, 0, 0}, {0, 0, -8, 0, -6}},
        {Predictor::Ramp, {9, 9, 9, 9, 1, -5}, {9, 9, 9, 9, 5, 0}},
        {Predictor::Xor1, {1, 2, 3, 4, 4, 1}, {1, 2, 3, 4, 0, 1}},
        {Predictor::Xor2, {1, 2, 3, 12, 7, 0}, {1, 2, 3, 12, 4, 12}},
        {Predictor::None, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        // sums wrap as 32-bit two's complement
        {Predictor::Lag1, {0, 0, 0, INT_MAX, 1}, {0, 0, 0, INT_MAX, INT_MIN}},
        {Predictor::Stride1, {0, 0, INT_MIN, INT_MAX, 0}, {0, 0, INT_MIN, INT_MAX, INT_MAX - 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "predictor " << int(c.predictor) << " on " << ::testing::PrintToString(c.residuals));
        std::vector<std::int32_t> values = c.residuals;
        unpackResiduals(c.predictor, values.data(), values.size());
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(decode(test::nullPacket(c.residuals), c.predictor), c.values) << "applied by the packet reader";
    }
}

// Packets that must be refused: the reader fails and nothing is given.
TEST(Int32Packet, InconsistentPacketsFailCleanly) {
    const std::vector<std::vector<Entry>> one = {{{0, 1, 0, 0}, {1, 1, 1, 0}}};
    BitWriter twoCodes, zeros, ones, threeBits;
    twoCodes.code("10");
    threeBits.code("110");
    zeros.code("00");
    ones.code("11");
    const auto bytes = [](std::initializer_list<std::uint8_t> list) {
        Stream s;
        s.bytes(list);
        return s;
    };
    const auto bitlength = [](std::int32_t bits, std::int32_t values, const BitWriter& code) {
        Stream s;
        s.u8(1);
        s.i32(bits);
        s.i32(values);
        s.codeText(code);
        return s;
    };
    BitWriter widening;  // prefix of 17 steps up: a field of 34 bits
    widening.bit(1);
    for (int i = 0; i < 17; ++i) widening.bit(1);
    widening.bit(0);
    widening.put(0, 34);
    Stream nested = test::nullPacket({1});
    for (int depth = 0; depth < 12; ++depth) {
        nested = test::codedPacket(2, {{{-2, 1, 0, 0}}}, 0, 1, nested, BitWriter(), 1);
    }
    struct Case {
        const char* what;
        Stream packet;
        std::size_t maxValues = kMaxPacketValues;
    };
    const Case cases[] = {
        {"unknown codec", bytes({4, 0, 0, 0, 0})},
        {"empty stream", bytes({})},
        {"null count negative", bytes({0, 0xff, 0xff, 0xff, 0xff})},
        {"null count beyond the bytes", bytes({0, 0xe8, 0x03, 0, 0, 1, 2, 3, 4})},
        {"null count beyond the limit", test::nullPacket({1, 2, 3}), 2},
        {"bitlength: more values than the code holds", bitlength(2, 3, zeros)},
        {"bitlength: code bits left over", bitlength(2, 1, zeros)},
        {"bitlength: more bits than words", bitlength(40, 1, zeros)},
        {"bitlength: negative bit count", bitlength(-1, 1, zeros)},
        {"bitlength: field wider than 32 bits", bitlength(std::int32_t(widening.size()), 1, widening)},
        {"table count 0", bytes({2, 0})},
        {"table count 3", bytes({2, 3, 0, 0, 0, 0})},
        {"next context beyond the tables",
         test::codedPacket(2, {{{0, 1, 0, 1}, {1, 1, 0, 0}}}, 0, 0, Stream(), twoCodes, 2)},
        {"entries beyond the bytes", bytes({2, 1, 0x00, 0x00, 0x10, 0x00, 0x04, 0x10, 0x40, 0x00, 0, 0, 0, 0, 0})},
        {"huffman: code ends inside a symbol",
         test::codedPacket(2, {{{0, 1, 0, 0}, {1, 1, 0, 0}, {2, 2, 0, 0}}}, 0, 0, Stream(), twoCodes, 2)},
        {"huffman: codes of one length, the last cut short",
         test::codedPacket(2, {{{0, 1, 0, 0}, {1, 1, 1, 0}, {2, 1, 2, 0}, {3, 1, 3, 0}}}, 0, 0, Stream(), threeBits,
                           2)},
        {"huffman: more values than symbols coded", test::codedPacket(2, one, 0, 0, Stream(), twoCodes, 3)},
        {"huffman: code bits left over", test::codedPacket(2, one, 0, 0, Stream(), twoCodes, 1)},
        {"escape with no out-of-band value left",
         test::codedPacket(2, {{{-2, 1, 0, 0}, {0, 1, 0, 0}}}, 0, 0, Stream(), twoCodes, 2)},
        {"out-of-band values left unused", test::codedPacket(2, one, 0, 1, test::nullPacket({5}), twoCodes, 2)},
        {"more out-of-band values than values",
         test::codedPacket(2, one, 0, 3, test::nullPacket({5, 6, 7}), twoCodes, 2)},
        {"out-of-band packet of another length", test::codedPacket(2, one, 0, 2, test::nullPacket({5}), twoCodes, 2)},
        {"second-table symbol the first table lacks",
         test::codedPacket(2, {{{0, 1, 0, 1}, {1, 1, 0, 0}}, {{5, 1, 0, 0}, {1, 1, 0, 0}}}, 0, 0, Stream(), ones, 1,
                           2)},
        {"more values than symbols", test::codedPacket(3, kTwoTables, 0, 0, Stream(), twoCodes, 3, 2)},
        {"out-of-band values nested too deep", nested},
        {"arithmetic: counts beyond 16 bits",
         test::codedPacket(3, {{{0, 70000, 0, 0}, {1, 1, 0, 0}}}, 0, 0, Stream(), twoCodes, 2)},
        {"arithmetic: empty table", test::codedPacket(3, {{}}, 0, 0, Stream(), twoCodes, 1)},
        {"value count beyond the limit", huffmanTiesOfThree(), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ByteReader in = c.packet.reader();
        std::vector<std::int32_t> out = {1, 2};
        EXPECT_FALSE(readInt32Packet(in, Predictor::Lag1, out, c.maxValues));
        EXPECT_FALSE(in.ok());
        EXPECT_TRUE(out.empty());
    }
}

TEST(Int32Packet, EveryTruncationFailsCleanly) {
    const Stream packets[] = {test::nullPacket({1, 2, 3}), test::bitlengthPacket({1, -70, 3000}),
                              huffmanWithOutOfBand(), huffmanOfTwoTables(), arithmeticOfTwoTables()};
    for (const Stream& whole : packets) {
        for (std::size_t cut = 0; cut < whole.out.size(); ++cut) {
            SCOPED_TRACE(::testing::Message() << "cut at " << cut << " of " << whole.out.size());
            ByteReader in(whole.out.data(), cut, false);
            std::vector<std::int32_t> out;
            EXPECT_FALSE(readInt32Packet(in, Predictor::Stride1, out));
            EXPECT_TRUE(out.empty());
        }
    }
}

}  // namespace
}  // namespace jt

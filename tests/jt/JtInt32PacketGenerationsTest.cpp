// Second- (9.5) and third-generation (10.x) Int32 Compressed Data Packets: each codec and layout
// on hand-made byte streams, the predictor, and packets that are truncated, do not add up or ask
// for more values than their bytes can back.
#include <gtest/gtest.h>

#include <climits>

#include "platform/jt/JtInt32Packet.h"
#include "platform/jt/JtMoveToFront.h"
#include "tests/jt/JtCodecTestSupport.h"

namespace jt {
namespace {

using test::BitWriter;
using test::Entry;
using test::Stream;

constexpr PacketGeneration kSecond = PacketGeneration::second;
constexpr PacketGeneration kThird = PacketGeneration::third;
constexpr PacketGeneration kLater[] = {kSecond, kThird};

const char* nameOf(PacketGeneration generation) {
    return generation == kSecond ? "9.5" : "10.x";
}

// Decodes one packet, which must take the whole stream.
std::vector<std::int32_t> decode(const Stream& s, PacketGeneration generation, Predictor predictor = Predictor::None,
                                 std::size_t maxValues = kMaxPacketValues) {
    ByteReader in = s.reader();
    std::vector<std::int32_t> out;
    const bool decoded = readInt32Packet(in, predictor, out, maxValues, generation);
    EXPECT_TRUE(decoded);
    EXPECT_TRUE(in.ok());
    EXPECT_EQ(in.remaining(), 0u) << "the packet ends where its bytes end";
    return out;
}

// A packet that must be refused: false, the reader failed, nothing given.
void expectRefused(const Stream& s, PacketGeneration generation, std::size_t maxValues = kMaxPacketValues) {
    ByteReader in = s.reader();
    std::vector<std::int32_t> out = {1, 2};
    EXPECT_FALSE(readInt32Packet(in, Predictor::Lag1, out, maxValues, generation));
    EXPECT_FALSE(in.ok());
    EXPECT_TRUE(out.empty());
}

Stream bytes(std::initializer_list<std::uint8_t> list) {
    Stream s;
    s.bytes(list);
    return s;
}

BitWriter codeOf(const char* text) {
    BitWriter b;
    b.code(text);
    return b;
}

// ---------------------------------------------------------------------------------------------
// Layout and Null

TEST(Int32PacketGenerations, ACountOfZeroIsTheWholePacket) {
    for (PacketGeneration g : kLater) {
        SCOPED_TRACE(nameOf(g));
        EXPECT_TRUE(decode(bytes({0, 0, 0, 0}), g).empty());
    }
}

TEST(Int32PacketGenerations, NullLengthCountsBytes) {
    // 3 values, codec 0, 12 bytes, the values.
    const Stream s = bytes({3, 0, 0, 0, 0, 12, 0, 0, 0, 5, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0x80});
    for (PacketGeneration g : kLater) {
        SCOPED_TRACE(nameOf(g));
        EXPECT_EQ(decode(s, g), (std::vector<std::int32_t>{5, -1, INT_MIN}));
        EXPECT_EQ(decode(test::laterNullPacket({INT_MAX, 0}), g), (std::vector<std::int32_t>{INT_MAX, 0}));
    }
}

TEST(Int32PacketGenerations, TheJt8LayoutIsNotRead) {
    // A JT 8 Null packet read as a later one: codec 0 and the count 2 make a count of 512 values,
    // then codec 0 and a length of 7 bytes, which is no number of values.
    for (PacketGeneration g : kLater) {
        SCOPED_TRACE(nameOf(g));
        expectRefused(test::nullPacket({7, 8}), g);
    }
}

// ---------------------------------------------------------------------------------------------
// Bitlength

TEST(Int32PacketGenerations, SecondBitlengthFixedWidthByHand) {
    // 25 bits: 0 (fixed), 000010 000100 (min in 2 bits, max in 4), 01 (1), 0100 (4), then the
    // values less 1 in bitlength(3) = 2 bits: 00 01 11 -> 1 2 4.
    const BitWriter code = codeOf("0"
                                  "000010"
                                  "000100"
                                  "01"
                                  "0100"
                                  "00"
                                  "01"
                                  "11");
    ASSERT_EQ(code.size(), 25u);
    EXPECT_EQ(decode(test::laterCodeText(1, 3, code), kSecond), (std::vector<std::int32_t>{1, 2, 4}));
    // The same bits as a 10.x header are nibbles that leave other bits.
    expectRefused(test::laterCodeText(1, 3, code), kThird);
}

TEST(Int32PacketGenerations, SecondBitlengthConstantTakesNoValueBits) {
    // Twelve 3s as a 9.5 valence packet is written: 19 bits, min = max = 3 in 3 bits each.
    const Stream s = bytes({0x0c, 0, 0, 0, 0x01, 0x13, 0, 0, 0, 0x00, 0x60, 0x1b, 0x06});
    EXPECT_EQ(decode(s, kSecond), std::vector<std::int32_t>(12, 3));
}

TEST(Int32PacketGenerations, ThirdBitlengthFixedWidthByHand) {
    // 19 bits: 0 (fixed), 1101 0 (min -3 in one nibble), 0101 0 (max 5), then the values less -3
    // in bitlength(8) = 4 bits: 0000 1000 -> -3 5.
    const BitWriter code = codeOf("0"
                                  "11010"
                                  "01010"
                                  "0000"
                                  "1000");
    ASSERT_EQ(code.size(), 19u);
    EXPECT_EQ(decode(test::laterCodeText(1, 2, code), kThird), (std::vector<std::int32_t>{-3, 5}));
}

TEST(Int32PacketGenerations, ThirdBitlengthRunsByHand) {
    // 1 (runs), mean 8 in two nibbles: 1000 1 0000 0; a run of width +2, 3 values: 0010 0011
    // 11 01 00 (-1 1 0); a run of width +6 (8), 1 value: 0110 0001 01011100 (92).
    const BitWriter code = codeOf("1"
                                  "10001"
                                  "00000"
                                  "0010"
                                  "0011"
                                  "11"
                                  "01"
                                  "00"
                                  "0110"
                                  "0001"
                                  "01011100");
    ASSERT_EQ(code.size(), 41u);
    EXPECT_EQ(decode(test::laterCodeText(1, 4, code), kThird), (std::vector<std::int32_t>{7, 9, 8, 100}));
}

TEST(Int32PacketGenerations, BitlengthWidthChangesAtTheExtremesContinue) {
    // 10.x, mean 0: 0111 0001 (+7, continued by +1: width 8), a run of 1, 01100100 (100); then
    // 1000 0000 (-8, continued by 0: width 0), a run of 2 values of no bits: 100 0 0. With 1000
    // 1101 (-8, continued by -3) the width would be -3.
    const BitWriter good = codeOf("1"
                                  "00000"
                                  "0111"
                                  "0001"
                                  "0001"
                                  "01100100"
                                  "1000"
                                  "0000"
                                  "0010");
    EXPECT_EQ(decode(test::laterCodeText(1, 3, good), kThird), (std::vector<std::int32_t>{100, 0, 0}));
    const BitWriter negative = codeOf("1"
                                      "00000"
                                      "0111"
                                      "0001"
                                      "0001"
                                      "01100100"
                                      "1000"
                                      "1101"
                                      "0010");
    expectRefused(test::laterCodeText(1, 3, negative), kThird);
}

TEST(Int32PacketGenerations, BitlengthRoundTripsBothModesAndHeaders) {
    const std::vector<std::vector<std::int32_t>> cases = {
        {0},
        {5, 5, 5, 5},
        {1, -1, 2, -2, 100, -100, 1, 0},
        {INT_MIN, INT_MAX, -1, 0, INT_MAX},
        {0, 1 << 20, 0, -(1 << 20), 0, 7, 7, 7},
        std::vector<std::int32_t>(40, -7),
    };
    for (PacketGeneration g : kLater) {
        for (const auto& values : cases) {
            SCOPED_TRACE(::testing::Message() << nameOf(g) << " " << ::testing::PrintToString(values));
            const std::int32_t n = std::int32_t(values.size());
            EXPECT_EQ(decode(test::laterCodeText(1, n, test::fixedWidthCode(g, values)), g), values);
            for (std::int32_t mean : {0, 3, -100000, INT_MIN}) {
                EXPECT_EQ(decode(test::laterCodeText(1, n, test::runsCode(g, values, mean)), g), values);
            }
            if (g == kSecond) {
                // 9.5 chooses the widths of a width change and a run length.
                EXPECT_EQ(decode(test::laterCodeText(1, n, test::runsCode(g, values, 0, 2, 1)), g), values);
                EXPECT_EQ(decode(test::laterCodeText(1, n, test::runsCode(g, values, 0, 7, 7)), g), values);
            }
        }
    }
}

TEST(Int32PacketGenerations, BitlengthThatDoesNotAddUpIsRefused) {
    const std::vector<std::int32_t> three = {1, 2, 3};
    for (PacketGeneration g : kLater) {
        SCOPED_TRACE(nameOf(g));
        BitWriter longer = test::fixedWidthCode(g, three);
        longer.bit(0);
        expectRefused(test::laterCodeText(1, 3, longer), g);                          // a bit left over
        expectRefused(test::laterCodeText(1, 4, test::fixedWidthCode(g, three)), g);  // a field short
        expectRefused(test::laterCodeText(1, 2, test::fixedWidthCode(g, three)), g);  // a field over
        expectRefused(test::laterCodeText(1, 2, test::runsCode(g, three, 0)), g);     // a run beyond the count
        BitWriter runsLonger = test::runsCode(g, three, 0);
        runsLonger.put(0, 8);  // a run of width change 0 and length 0, but then bits are left
        runsLonger.bit(1);
        expectRefused(test::laterCodeText(1, 3, runsLonger), g);
        expectRefused(test::laterCodeText(1, 1, BitWriter()), g);  // no mode bit
    }
    // 9.5: a min value wider than 32 bits; width changes of 0 bits.
    expectRefused(test::laterCodeText(1, 1,
                                      codeOf("0"
                                             "100001"
                                             "000000")),
                  kSecond);
    BitWriter noChangeBits;
    noChangeBits.bit(1);
    noChangeBits.put(0, 32);
    noChangeBits.put(0, 3);
    noChangeBits.put(3, 3);
    noChangeBits.put(1, 3);
    expectRefused(test::laterCodeText(1, 1, noChangeBits), kSecond);
    // 10.x: a min of nine nibbles; a run width beyond 32 (five changes of +7 continued by 0 = 35).
    BitWriter nineNibbles;
    nineNibbles.bit(0);
    for (int i = 0; i < 9; ++i) nineNibbles.code(i < 8 ? "00001" : "00000");
    nineNibbles.code("00000");
    expectRefused(test::laterCodeText(1, 1, nineNibbles), kThird);
    expectRefused(test::laterCodeText(1, 1,
                                      codeOf("1"
                                             "00000"
                                             "0111"
                                             "0111"
                                             "0111"
                                             "0111"
                                             "0111"
                                             "0000"
                                             "0001")),
                  kThird);
}

// ---------------------------------------------------------------------------------------------
// Arithmetic

// Two entries of equal counts code one bit a symbol: 0 for the first, 1 for the second.
const std::vector<Entry> kHalves = {{0, 1, 0, 0}, {1, 1, 1, 0}};  // values min + 0, min + 1

TEST(Int32PacketGenerations, ArithmeticOfEqualHalvesIsOneBitASymbol) {
    for (PacketGeneration g : kLater) {
        SCOPED_TRACE(nameOf(g));
        const Stream oob = g == kSecond ? test::emptyPacket() : Stream();  // always there in 9.5 only
        EXPECT_EQ(decode(test::laterArithmeticPacket(g, kHalves, 40, codeOf("1011"), 4, oob), g),
                  (std::vector<std::int32_t>{41, 40, 41, 41}));
    }
}

TEST(Int32PacketGenerations, ArithmeticEscapesTakeTheOutOfBandPacket) {
    // Escape (count 1), 7 (count 3): values 7, -50, 7, 900000, the escaped ones in a nested
    // Bitlength packet of the same generation.
    const std::vector<Entry> table = {{-2, 1, 0, 0}, {0, 3, 7, 0}};
    for (PacketGeneration g : kLater) {
        SCOPED_TRACE(nameOf(g));
        const Stream oob = test::laterCodeText(1, 2, test::fixedWidthCode(g, {-50, 900000}));
        const Stream s = test::laterArithmeticPacket(g, table, 0, test::arithmeticCode(table, {1, 0, 1, 0}), 4, oob);
        EXPECT_EQ(decode(s, g), (std::vector<std::int32_t>{7, -50, 7, 900000}));
    }
}

TEST(Int32PacketGenerations, ThirdOutOfBandFollowsOnlyAnEscape) {
    // No escape: the next bytes are the next packet. A 9.5 packet always has one, even empty.
    const BitWriter code = test::arithmeticCode(kHalves, {0, 1, 1});
    Stream two = test::laterArithmeticPacket(kThird, kHalves, -5, code, 3, Stream());
    two.append(test::laterNullPacket({99}));
    ByteReader in = two.reader();
    std::vector<std::int32_t> first, second;
    ASSERT_TRUE(readInt32Packet(in, Predictor::None, first, kMaxPacketValues, kThird));
    ASSERT_TRUE(readInt32Packet(in, Predictor::None, second, kMaxPacketValues, kThird));
    EXPECT_EQ(first, (std::vector<std::int32_t>{-5, -4, -4}));
    EXPECT_EQ(second, (std::vector<std::int32_t>{99}));
    EXPECT_EQ(in.remaining(), 0u);

    // Read as 9.5, the same bytes take the next packet as out-of-band values that no escape uses.
    expectRefused(test::laterArithmeticPacket(kSecond, kHalves, -5, code, 3, test::laterNullPacket({99})), kSecond);
}

TEST(Int32PacketGenerations, ArithmeticWithEveryValueOutOfBandCopiesThem) {
    const std::vector<Entry> escapeOnly = {{-2, 1, 0, 0}};
    for (PacketGeneration g : kLater) {
        SCOPED_TRACE(nameOf(g));
        const Stream oob = test::laterNullPacket({4, 5, 6});
        EXPECT_EQ(decode(test::laterArithmeticPacket(g, escapeOnly, 0, BitWriter(), 3, oob), g),
                  (std::vector<std::int32_t>{4, 5, 6}));
    }
}

TEST(Int32PacketGenerations, ArithmeticDecodesLongSkewedRuns) {
    const std::vector<std::vector<std::uint32_t>> countSets = {{5, 3, 0, 1, 7}, {60000, 1, 2, 5000}};
    for (PacketGeneration g : kLater) {
        for (const auto& counts : countSets) {
            SCOPED_TRACE(nameOf(g));
            const test::SkewedDraws draws = test::skewedDraws(counts);
            std::vector<std::int32_t> expected;
            for (std::size_t entry : draws.picks) expected.push_back(std::int32_t(entry * 3) - 4);
            const Stream oob = g == kSecond ? test::emptyPacket() : Stream();
            const Stream s = test::laterArithmeticPacket(
                g, draws.table, -4, test::arithmeticCode(draws.table, draws.picks), std::int32_t(expected.size()), oob);
            EXPECT_EQ(decode(s, g), expected);
        }
    }
}

TEST(Int32PacketGenerations, ContextValuesTakeUpTo32Bits) {
    // Value fields of 32 bits hold any value above the min; 10.x's 7-bit width may say up to 127.
    const std::vector<Entry> table = {{0, 1, 0, 0}, {1, 1, 0xffffffffu, 0}};
    for (PacketGeneration g : kLater) {
        SCOPED_TRACE(nameOf(g));
        const Stream oob = g == kSecond ? test::emptyPacket() : Stream();
        Stream s = test::laterCodeText(3, 2, codeOf("10"));
        test::writeLaterContext(s, g, table, 1);
        s.append(oob);
        EXPECT_EQ(decode(s, g), (std::vector<std::int32_t>{0, 1}));
    }
    Stream wide = test::laterCodeText(3, 2, codeOf("10"));
    test::writeLaterContext(wide, kThird, kHalves, 0, 33);
    expectRefused(wide, kThird);
}

TEST(Int32PacketGenerations, ArithmeticThatDoesNotAddUpIsRefused) {
    const std::vector<Entry> withEscape = {{-2, 1, 0, 0}, {0, 1, 0, 0}};
    for (PacketGeneration g : kLater) {
        SCOPED_TRACE(nameOf(g));
        const Stream none = g == kSecond ? test::emptyPacket() : Stream();
        const auto packet = [&](const std::vector<Entry>& table, const char* code, std::int32_t count,
                                const Stream& oob) {
            return test::laterArithmeticPacket(g, table, 0, codeOf(code), count, oob);
        };
        // an escape with no out-of-band value left; out-of-band values left over; more of them than values
        EXPECT_EQ(decode(packet(withEscape, "01", 2, test::laterNullPacket({5})), g),
                  (std::vector<std::int32_t>{5, 0}));
        expectRefused(packet(withEscape, "00", 2, test::laterNullPacket({5})), g);
        expectRefused(packet(withEscape, "01", 2, test::laterNullPacket({5, 6})), g);
        expectRefused(packet(withEscape, "01", 2, test::laterNullPacket({5, 6, 7})), g);
        expectRefused(packet({}, "01", 2, none), g);                                // an empty table
        expectRefused(packet({{0, 0, 0, 0}, {1, 0, 0, 0}}, "01", 2, none), g);      // counts of 0
        expectRefused(packet({{0, 65535, 0, 0}, {1, 1, 1, 0}}, "01", 2, none), g);  // counts beyond 16 bits
        // One bit a symbol: 8 symbols from 8 bits leave the decoder reading 16 bits past the end, as
        // far as it reads ahead; a ninth would need a bit the encoder did not write.
        EXPECT_EQ(decode(packet(kHalves, "10110000", 8, none), g), (std::vector<std::int32_t>{1, 0, 1, 1, 0, 0, 0, 0}));
        expectRefused(packet(kHalves, "10110000", 9, none), g);
    }
}

// ---------------------------------------------------------------------------------------------
// Chopper and Move-to-Front

TEST(Int32PacketGenerations, ChopperJoinsTheHighAndLowBitsAboveTheBias) {
    // span 8, chop 3: value = (low | high << 5) - 10.
    for (PacketGeneration g : kLater) {
        SCOPED_TRACE(nameOf(g));
        const Stream s = test::chopperPacket(3, 3, -10, 8, test::laterNullPacket({1, 0, 3}),
                                             test::laterCodeText(1, 3, test::fixedWidthCode(g, {5, 7, 0})));
        EXPECT_EQ(decode(s, g), (std::vector<std::int32_t>{27, -3, 86}));
        // The sums wrap as 32-bit ones: span 32, chop 1, the top bit set.
        const Stream wrap = test::chopperPacket(2, 1, 1, 32, test::laterNullPacket({1, 0}),
                                                test::laterNullPacket({INT_MAX, -1}));
        EXPECT_EQ(decode(wrap, g), (std::vector<std::int32_t>{0, 0}));
    }
}

TEST(Int32PacketGenerations, ChopperOfNoChopBitsHasOnePlainPacket) {
    for (PacketGeneration g : kLater) {
        SCOPED_TRACE(nameOf(g));
        EXPECT_EQ(decode(test::unchoppedPacket(2, test::laterNullPacket({8, -8})), g),
                  (std::vector<std::int32_t>{8, -8}));
        // chopped halves that are themselves chopped
        const Stream inner = test::chopperPacket(2, 1, 0, 2, test::laterNullPacket({1, 0}),
                                                 test::laterNullPacket({0, 1}));
        EXPECT_EQ(decode(test::chopperPacket(2, 2, 0, 4, inner, test::laterNullPacket({3, 0})), g),
                  (std::vector<std::int32_t>{11, 4}));
    }
}

TEST(Int32PacketGenerations, ChopperThatDoesNotAddUpIsRefused) {
    for (PacketGeneration g : kLater) {
        SCOPED_TRACE(nameOf(g));
        const Stream two = test::laterNullPacket({1, 2}), three = test::laterNullPacket({1, 2, 3});
        expectRefused(test::chopperPacket(2, 3, 0, 8, two, three), g);  // halves of unequal counts
        expectRefused(test::chopperPacket(3, 3, 0, 8, three, two), g);
        expectRefused(test::chopperPacket(2, 3, 0, 8, three, three), g);  // halves longer than the packet
        expectRefused(test::chopperPacket(3, 3, 0, 8, two, two), g);      // halves shorter
        expectRefused(test::chopperPacket(2, 9, 0, 8, two, two), g);      // chop bits beyond the span
        expectRefused(test::chopperPacket(2, 3, 0, 33, two, two), g);     // a span beyond 32 bits
        expectRefused(test::unchoppedPacket(3, two), g);                  // the plain packet shorter
        expectRefused(test::unchoppedPacket(2, three), g);
        expectRefused(test::chopperPacket(2, 3, 0, 8, test::nullPacket({1, 2}), two), g);  // a JT 8 half
    }
}

TEST(Int32PacketGenerations, MoveToFrontReplaysItsWindow) {
    // -1 takes the next window value to the front; an offset moves that entry to the front.
    const Stream s = test::moveToFrontPacket(7, test::laterNullPacket({10, 20, 30}),
                                             test::laterNullPacket({-1, -1, 0, 1, -1, 2, 0}));
    EXPECT_EQ(decode(s, kThird), (std::vector<std::int32_t>{10, 20, 20, 10, 30, 20, 20}));
    // Not a 9.5 codec.
    expectRefused(s, kSecond);
}

TEST(Int32PacketGenerations, MoveToFrontWindowHoldsSixteen) {
    // Seventeen new values: the first leaves the window; offset 15 is the second.
    std::vector<std::int32_t> values, offsets(17, -1);
    for (int i = 0; i < 17; ++i) values.push_back(100 + i);
    offsets.push_back(15);
    std::vector<std::int32_t> expected = values;
    expected.push_back(101);
    EXPECT_EQ(
        decode(test::moveToFrontPacket(18, test::laterNullPacket(values), test::laterNullPacket(offsets)), kThird),
        expected);
    offsets.back() = 16;
    expectRefused(test::moveToFrontPacket(18, test::laterNullPacket(values), test::laterNullPacket(offsets)), kThird);

    // The window values and offsets may come in any codec of the generation.
    const std::vector<std::int32_t> few = {-1, 0, -1, 1, 1};
    const Stream coded = test::moveToFrontPacket(5, test::laterCodeText(1, 2, test::fixedWidthCode(kThird, {3, -3})),
                                                 test::laterCodeText(1, 5, test::runsCode(kThird, few, 0)));
    EXPECT_EQ(decode(coded, kThird), (std::vector<std::int32_t>{3, 3, -3, 3, -3}));
}

TEST(Int32PacketGenerations, MoveToFrontAgreesWithAPlainListOverManyWraps) {
    // New values and moves from every depth, long enough for the window to turn over many times,
    // against the window kept as a list.
    std::vector<std::int32_t> window, values, offsets, expected;
    std::uint32_t state = 12345;
    for (int i = 0; i < 2000; ++i) {
        state = state * 1103515245u + 12345u;
        const std::uint32_t pick = (state >> 16) % 24;
        if (window.empty() || pick >= 16) {
            values.push_back(i);
            offsets.push_back(-1);
            window.insert(window.begin(), i);
            if (window.size() > kMoveToFrontWindow) window.pop_back();
        } else {
            const std::size_t at = pick % window.size();
            offsets.push_back(std::int32_t(at));
            const std::int32_t moved = window[at];
            window.erase(window.begin() + std::ptrdiff_t(at));
            window.insert(window.begin(), moved);
        }
        expected.push_back(window.front());
    }
    std::vector<std::int32_t> out;
    ASSERT_TRUE(undoMoveToFront(values, offsets, out));
    EXPECT_EQ(out, expected);
}

TEST(Int32PacketGenerations, MoveToFrontThatDoesNotAddUpIsRefused) {
    const auto mtf = [](std::int32_t count, const std::vector<std::int32_t>& values,
                        const std::vector<std::int32_t>& offsets) {
        return test::moveToFrontPacket(count, test::laterNullPacket(values), test::laterNullPacket(offsets));
    };
    expectRefused(mtf(3, {1, 2}, {-1, 1, -1}), kThird);  // an offset beyond the window
    expectRefused(mtf(2, {1, 2}, {-1, -2}), kThird);     // an offset below -1
    expectRefused(mtf(3, {1}, {-1, 0, -1}), kThird);     // window values run out
    expectRefused(mtf(2, {1, 2}, {-1, 0}), kThird);      // window values left over
    expectRefused(mtf(3, {1}, {-1, 0}), kThird);         // fewer offsets than values
    expectRefused(mtf(1, {1}, {-1, 0}), kThird);         // more offsets than values
    expectRefused(mtf(1, {1, 2}, {-1}), kThird);         // more window values than values
    std::vector<std::int32_t> out = {5};
    EXPECT_FALSE(undoMoveToFront({1}, {0}, out));
    EXPECT_TRUE(out.empty());
}

// ---------------------------------------------------------------------------------------------
// The predictor, bounds, truncation

TEST(Int32PacketGenerations, ThePredictorAppliesToTheDecodedValuesOnly) {
    // Lag1 on the chopped values 1 2 3 4 1 1 (their halves are not predicted): 1 2 3 4 5 6.
    for (PacketGeneration g : kLater) {
        SCOPED_TRACE(nameOf(g));
        const Stream s = test::chopperPacket(6, 2, 0, 4, test::laterNullPacket({0, 0, 0, 1, 0, 0}),
                                             test::laterNullPacket({1, 2, 3, 0, 1, 1}));
        EXPECT_EQ(decode(s, g, Predictor::Lag1), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(decode(test::laterNullPacket({0, 24, 48, 102, 0, 1}), g, Predictor::Stride1),
                  (std::vector<std::int32_t>{0, 24, 48, 102, 156, 211}));
    }
    EXPECT_EQ(
        decode(test::moveToFrontPacket(5, test::laterNullPacket({1, 2}), test::laterNullPacket({-1, 0, 0, -1, 1})),
               kThird, Predictor::Xor1),
        (std::vector<std::int32_t>{1, 1, 1, 2, 3}));
}

TEST(Int32PacketGenerations, ZeroBitCodesGiveABoundedNumberOfValuesPerByte) {
    // A constant stream in 13 bytes: fixed-width fields of no bits, or a table of one entry.
    const std::size_t bound = 13 * kMaxValuesPerPacketByte;
    const std::vector<Entry> one = {{0, 1, 3, 0}};
    for (PacketGeneration g : kLater) {
        SCOPED_TRACE(nameOf(g));
        const BitWriter header = test::fixedWidthCode(g, {}, 3, 3);
        ASSERT_LE(header.size(), 32u);
        EXPECT_EQ(decode(test::laterCodeText(1, std::int32_t(bound - 1), header), g).size(), bound - 1);
        expectRefused(test::laterCodeText(1, std::int32_t(bound), header), g);

        const Stream oob = g == kSecond ? test::emptyPacket() : Stream();
        const Stream arithmetic = test::laterArithmeticPacket(g, one, 0, BitWriter(), 1000, oob);
        const std::size_t bytesTaken = arithmetic.out.size();
        EXPECT_EQ(decode(arithmetic, g), std::vector<std::int32_t>(1000, 3));
        const std::int32_t tooMany = std::int32_t(bytesTaken * kMaxValuesPerPacketByte);
        expectRefused(test::laterArithmeticPacket(g, one, 0, BitWriter(), tooMany, oob), g);
    }
}

TEST(Int32PacketGenerations, CountsBeyondTheLimitOrTheBytesAreRefused) {
    for (PacketGeneration g : kLater) {
        SCOPED_TRACE(nameOf(g));
        expectRefused(bytes({0xff, 0xff, 0xff, 0xff}), g);      // a negative count
        expectRefused(test::laterNullPacket({1, 2, 3}), g, 2);  // beyond maxValues
        EXPECT_EQ(decode(test::laterNullPacket({1, 2, 3}), g, Predictor::None, 3).size(), 3u);
        expectRefused(bytes({0xe8, 0x03, 0, 0, 0, 0xa0, 0x0f, 0, 0, 1, 2, 3, 4}), g);  // Null beyond the bytes
        expectRefused(bytes({2, 0, 0, 0, 0, 12, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}),
                      g);  // length not 4 a value
        expectRefused(bytes({2, 0, 0, 0, 0, 7, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}), g);
        expectRefused(bytes({2, 0, 0, 0, 0, 0xfc, 0xff, 0xff, 0xff}), g);              // a negative length
        expectRefused(bytes({1, 0, 0, 0, 1, 0xff, 0xff, 0xff, 0x7f, 0, 0, 0, 0}), g);  // bits beyond the bytes
        expectRefused(bytes({1, 0, 0, 0, 1, 0xff, 0xff, 0xff, 0xff}), g);              // negative bits
        // a nested packet may not give more values than its packet
        expectRefused(test::unchoppedPacket(2, test::laterNullPacket({1, 2, 3})), g, 2);
        for (std::uint8_t codec : {2, 6, 255}) expectRefused(bytes({1, 0, 0, 0, codec, 0, 0, 0, 0}), g);
    }
}

TEST(Int32PacketGenerations, NestingIsBounded) {
    for (PacketGeneration g : kLater) {
        SCOPED_TRACE(nameOf(g));
        Stream nested = test::laterNullPacket({1});
        for (int depth = 0; depth < 8; ++depth) nested = test::unchoppedPacket(1, nested);
        EXPECT_EQ(decode(nested, g), (std::vector<std::int32_t>{1}));
        for (int depth = 8; depth < 12; ++depth) nested = test::unchoppedPacket(1, nested);
        expectRefused(nested, g);

        // out-of-band packets inside out-of-band packets
        const std::vector<Entry> escapeOnly = {{-2, 1, 0, 0}};
        Stream deep = test::laterNullPacket({4});
        for (int depth = 0; depth < 12; ++depth)
            deep = test::laterArithmeticPacket(g, escapeOnly, 0, BitWriter(), 1, deep);
        expectRefused(deep, g);
    }
}

TEST(Int32PacketGenerations, EveryTruncationFailsCleanly) {
    for (PacketGeneration g : kLater) {
        const std::vector<Entry> table = {{-2, 1, 0, 0}, {0, 3, 7, 0}};
        const Stream oob = test::laterCodeText(1, 2, test::fixedWidthCode(g, {-50, 900000}));
        std::vector<Stream> packets = {
            test::laterNullPacket({1, 2, 3}),
            test::laterCodeText(1, 3, test::fixedWidthCode(g, {1, -70, 3000})),
            test::laterCodeText(1, 5, test::runsCode(g, {1, -70, 3000, 3000, 2}, 5)),
            test::laterArithmeticPacket(g, table, 0, test::arithmeticCode(table, {1, 0, 1, 0}), 4, oob),
            test::chopperPacket(3, 3, -10, 8, test::laterNullPacket({1, 0, 3}),
                                test::laterCodeText(1, 3, test::fixedWidthCode(g, {5, 7, 0}))),
            test::unchoppedPacket(2, test::laterNullPacket({8, -8})),
        };
        if (g == kSecond) {
            packets.push_back(test::laterArithmeticPacket(g, kHalves, 0, codeOf("1011"), 4, test::emptyPacket()));
        } else {
            packets.push_back(test::laterArithmeticPacket(g, kHalves, 0, codeOf("1011"), 4, Stream()));
            packets.push_back(test::moveToFrontPacket(7, test::laterNullPacket({10, 20, 30}),
                                                      test::laterNullPacket({-1, -1, 0, 1, -1, 2, 0})));
        }
        for (const Stream& whole : packets) {
            ASSERT_FALSE(decode(whole, g).empty());
            for (std::size_t cut = 0; cut < whole.out.size(); ++cut) {
                SCOPED_TRACE(::testing::Message() << nameOf(g) << " cut at " << cut << " of " << whole.out.size());
                ByteReader in(whole.out.data(), cut, false);
                std::vector<std::int32_t> out = {1};
                EXPECT_FALSE(readInt32Packet(in, Predictor::Stride1, out, kMaxPacketValues, g));
                EXPECT_FALSE(in.ok());
                EXPECT_TRUE(out.empty());
            }
        }
    }
}

}  // namespace
}  // namespace jt

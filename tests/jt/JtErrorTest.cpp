/*
 * Makes a ByteReader fail in different ways and checks the ReadError it then hands out, first
 * field by field and then as message text. The reader records the kind, offset, wanted amount and
 * bytes left at the moment of its first failure, and error() later combines them with the kind and
 * the words of the caller.
 */
#include "platform/jt/JtByteReader.h"
#include "platform/jt/JtError.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace jt {
namespace {

TEST(JtByteReader, AFailedReadKeepsItsFirstCauseWithWhereAndHowMuch) {
    // Ten bytes, from which the expected offsets and limits are worked out; their values play no
    // part.
    const std::vector<std::uint8_t> bytes(10, 0);
    struct Case {
        const char* what;
        // Takes the reader by reference so that a case can put a failed part in its place, and the
        // checks below then look at the part's error.
        std::function<void(ByteReader&)> reads;
        ReadErrorKind kind;  ///< with CodecMalformed given for a bad value
        std::uint64_t offset;
        std::int64_t count;   ///< bytes or items wanted
        std::uint64_t limit;  ///< bytes left
    };
    // In the first case 8 of 10 bytes are skipped, so a word wants 4 at offset 8 with 2 left. For
    // fits(100, 4) after 2 bytes, 400 bytes are needed and 8 remain, but the count reported is the
    // 100 items.
    const Case cases[] = {
        // reads past the end
        {"a word where two bytes are left", [](ByteReader& in) { in.skip(8), in.u32(); }, ReadErrorKind::Truncated, 8,
         4, 2},
        {"a skip past the end", [](ByteReader& in) { in.skip(3), in.skip(9); }, ReadErrorKind::Truncated, 3, 9, 7},
        {"a seek past the end", [](ByteReader& in) { in.seek(11); }, ReadErrorKind::Truncated, 0, 11, 10},
        {"bytes copied past the end",
         [](ByteReader& in) {
             // Larger than the ten bytes there are, so the copy asks for 12.
             std::uint8_t out[12];
             in.readBytes(out, sizeof out);
         },
         ReadErrorKind::Truncated, 0, 12, 10},
        // counted from the start of the reader a part was cut from
        {"inside a part",
         [](ByteReader& in) {
             // The part starts at byte 4 and is 6 long. After 5 more bytes the failure is at 4 + 5
             // = 9, with 1 byte left in the part although the outer reader has more.
             in.skip(4);
             ByteReader part = in.sub(6);
             part.skip(5);
             part.u16();
             in = part;
         },
         ReadErrorKind::Truncated, 9, 2, 1},
        {"a part longer than the bytes left", [](ByteReader& in) { in = in.sub(6).sub(7); }, ReadErrorKind::Truncated,
         0, 7, 6},
        // counts
        {"a count of words past the bytes", [](ByteReader& in) { in.skip(2), in.fits(100, 4); },
         ReadErrorKind::CountPastBytes, 2, 100, 8},
        {"a count of bits past the bytes", [](ByteReader& in) { in.failCount(77); }, ReadErrorKind::CountPastBytes, 0,
         77, 10},
        // a bad value, and the first fault kept
        {"a value that cannot be right", [](ByteReader& in) { in.u16(), in.fail(); }, ReadErrorKind::CodecMalformed, 2,
         0, 8},
        {"a read past the end after a bad value", [](ByteReader& in) { in.fail(), in.skip(20), in.fits(9, 9); },
         ReadErrorKind::CodecMalformed, 0, 0, 10},
        {"a bad value after a read past the end", [](ByteReader& in) { in.skip(20), in.fail(); },
         ReadErrorKind::Truncated, 0, 20, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A failure sticks to its reader, so each case needs a fresh one.
        ByteReader in(bytes.data(), bytes.size(), false);
        c.reads(in);
        ASSERT_FALSE(in.ok());
        // A failed reader reports nothing left, whatever it had before; the limit in the error
        // keeps the earlier number.
        EXPECT_EQ(in.remaining(), 0u);
        // The kind passed in is used only for a failure raised by fail(); a truncation or an
        // impossible count keeps its own kind.
        const ReadError error = in.error(ReadErrorKind::CodecMalformed, "the packet");
        EXPECT_EQ(error.kind, c.kind) << error.message();
        EXPECT_EQ(error.offset, c.offset) << error.message();
        EXPECT_EQ(error.count, c.count) << error.message();
        EXPECT_EQ(error.limit, c.limit) << error.message();
        EXPECT_NE(error.message().find(std::to_string(c.offset)), std::string::npos) << error.message();
    }

    // A reader that has not failed leaves the kind to its caller, with no numbers of its own.
    ByteReader whole(bytes.data(), bytes.size(), false);
    // Four of ten bytes, so the reader is still good when asked for an error.
    whole.u32();
    const ReadError found = whole.error(ReadErrorKind::ElementMalformed, "a field that cannot be right");
    EXPECT_EQ(found.kind, ReadErrorKind::ElementMalformed);
    EXPECT_EQ(found.offset, unknownOffset);
    // With no offset known, the caller's text stands alone and no position is appended.
    EXPECT_EQ(found.message(), "a field that cannot be right");
}

TEST(JtReadError, TheMessageCarriesTheNumbersAndTheInnermostSegment) {
    // The placeholders are filled from the two numbers that follow the text, count first and limit
    // second.
    ReadError bound(ReadErrorKind::BoundExceeded,
                    "a shape has {count} vertices, more than the {limit} left to the file", 9000000, 2000000);
    bound.inSegment(6, 4711);
    bound.inSegment(1, 99);  // an outer read names its own segment: the inner one stands
    EXPECT_EQ(bound.message(),
              "a shape has 9000000 vertices, more than the 2000000 left to the file (the segment of type 6 at byte "
              "4711)");

    std::vector<std::uint8_t> bytes(6, 0);
    // Six bytes with 4 skipped: the next word wants 4 at byte 4 and finds 2, the numbers the
    // message must append after the caller's words.
    ByteReader in(bytes.data(), bytes.size(), false);
    in.skip(4);
    in.u32();
    ReadError cut = in.error(ReadErrorKind::ElementMalformed, "the normals of a shape cannot be read");
    // Set after the error was made and still shown, since the text is put together when message()
    // is called.
    cut.elementType = 3;
    EXPECT_EQ(cut.message(),
              "the normals of a shape cannot be read: 4 bytes wanted at byte 4, 2 left (an element of base type 3)");

    ReadError version(ReadErrorKind::UnsupportedVersion, "JT version {name} is not read");
    // Fills {name} in the same way, and without offset or segment nothing follows the sentence.
    version.name = "11.0";
    EXPECT_EQ(version.message(), "JT version 11.0 is not read");
}

}  // namespace
}  // namespace jt

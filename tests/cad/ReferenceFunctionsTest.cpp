#include "xml/cad/CADReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace Kelo::XML::CAD;

TEST(ReferenceFunctions, SplitReferenceSeparatesFileAndIdAtTheFirstHash)
{
    struct Case {
        const char* ref;
        bool otherFile;
        const char* file; // expected file part; "?" when it must stay untouched
        const char* id;
    };
    const Case cases[] = {
        // id alone
        {"a", false, "?", "a"},
        {"", false, "?", ""},
        {"id with blanks", false, "?", "id with blanks"},
        // local reference
        {"#a", false, "", "a"},
        {"#", false, "", ""},
        {"##a", false, "", "#a"},
        // into another file
        {"f.plmxml#a", true, "f.plmxml", "a"},
        {"f.plmxml#", true, "f.plmxml", ""},
        {"dir/f.plmxml#a#b", true, "dir/f.plmxml", "a#b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ref);
        std::string file = "?";
        std::string id = "old";
        EXPECT_EQ(splitReference(c.ref, file, id), c.otherFile);
        EXPECT_EQ(file, c.file);
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(referenceId(c.ref), c.id);
    }
}

TEST(ReferenceFunctions, SameReferencesComparesIdPartsPositionByPosition)
{
    using List = std::vector<std::string>;
    struct Case {
        List a;
        List b;
        bool same;
    };
    const Case cases[] = {
        {{}, {}, true},
        {{"i1", "i2"}, {"#i1", "#i2"}, true},
        {{"f.plmxml#i1"}, {"i1"}, true}, // only the id parts count
        {{"i1", "i2"}, {"i2", "i1"}, false},
        {{"i1"}, {"i1", "i2"}, false},
        {{}, {""}, false},
        {{"I1"}, {"i1"}, false}, // exact, case-sensitive
        {{"i1 "}, {"i1"}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sameReferences(c.a, c.b), c.same) << ::testing::PrintToString(c.a) << " vs "
                                                    << ::testing::PrintToString(c.b);
        EXPECT_EQ(sameReferences(c.b, c.a), c.same);
    }
}

TEST(ReferenceFunctions, ReadReferenceListAppendsWhiteSpaceSeparatedWords)
{
    using List = std::vector<std::string>;
    struct Case {
        const char* text;
        List words;
    };
    const Case cases[] = {
        // blanks of every kind separate, leading and trailing ones vanish
        {"  #a\t#b\n#c ", {"#a", "#b", "#c"}},
        {"a\r\vb\fc", {"a", "b", "c"}},
        // nothing to add
        {"", {}},
        {" \t\n ", {}},
        // '#' and file parts stay as written
        {"f.plmxml#x #y z", {"f.plmxml#x", "#y", "z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        List list;
        readReferenceList(c.text, list);
        EXPECT_EQ(list, c.words);
    }
    List list{"kept"};
    readReferenceList("new", list);
    EXPECT_EQ(list, (List{"kept", "new"}));
}

TEST(ReferenceFunctions, ReadFloatListReadsNumbersUntilTheFirstNonNumber)
{
    using List = std::vector<float>;
    struct Case {
        const char* text;
        List numbers;
    };
    const Case cases[] = {
        // separators
        {"0.2 0.4 0.6 ", {0.2f, 0.4f, 0.6f}},
        {"\t1\n2\r\n3", {1, 2, 3}},
        {"", {}},
        {"   ", {}},
        // signs and exponents
        {"-1 +2 -0.5", {-1, 2, -0.5f}},
        {"1e3 2.5E-1 .5", {1000, 0.25f, 0.5f}},
        // junk ends the list
        {"1 x 3", {1}},
        {"x 1", {}},
        {"1.5abc 2", {1.5f}},
        {"none", {}},
        {"1,2", {1}},
        // a number ends where a stream stops gathering it; the rest starts the next word
        {"1-2", {1, -2}},
        {"1.2.3", {1.2f, 0.3f}},
        {"1e5e3", {100000}},
        {"1e5.5", {100000, 0.5f}},
        {"0x10", {0}},
        {"5. -.5", {5, -0.5f}},
        // what a stream refuses: a lone sign or point, an exponent without digits, words
        {"- 1", {}},
        {". 1", {}},
        {"1e 2", {}},
        {"2 1e+", {2}},
        {"inf", {}},
        {"nan", {}},
        // beyond the float range ends the list; below it reads as a tiny value or zero
        {"1 1e39", {1}},
        {"-1e39", {}},
        {"1e-50", {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        List list{9, 9};
        readFloatList(c.text, list);
        EXPECT_EQ(list, c.numbers);
    }
}

// Plain decimals take a shorter way than other numbers: every one must come out bit for bit as
// the full conversion (correctly rounded) makes it.
TEST(ReferenceFunctions, ReadFloatListReadsPlainDecimalsExactlyAsTheFullConversion)
{
    std::mt19937 random(20261222);
    std::vector<std::string> texts{"0", "-0", "-0.0", "0.5", ".5", "-.25", "16777215", "16777216", "16777217",
                                   "0.0000000001", "1.0000000001", "123456789", "1234567890", "0.1", "-0.707107",
                                   "3.4028235", "99999999.9", "00000000.1", "000000000.1"};
    for (int i = 0; i < 200000; ++i) {
        std::string text = random() % 4 == 0 ? "-" : "";
        const int whole = static_cast<int>(random() % 9);
        const int fraction = static_cast<int>(random() % 11);
        for (int k = 0; k < whole; ++k)
            text += static_cast<char>('0' + random() % 10);
        if (fraction > 0 || whole == 0) {
            text += '.';
            for (int k = 0; k < std::max(fraction, 1); ++k)
                text += static_cast<char>('0' + random() % 10);
        }
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        std::vector<float> list;
        readFloatList(text, list);
        float expected = 0.0f;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), expected);
        ASSERT_EQ(result.ec, std::errc()) << text;
        ASSERT_EQ(list.size(), 1u) << text;
        ASSERT_EQ(std::memcmp(&list[0], &expected, sizeof expected), 0)
            << text << ": " << list[0] << " instead of " << expected;
    }
}

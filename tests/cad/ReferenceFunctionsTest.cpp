#include "xml/cad/CADReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Kelo::XML::CAD;

TEST(ReferenceFunctions, SplitReferenceSeparatesFileAndIdAtTheFirstHash) {
    struct Case {
        const char* ref;
        bool otherFile;
        const char* file;  // expected file part; "?" when it must stay untouched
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

TEST(ReferenceFunctions, SameReferencesComparesIdPartsPositionByPosition) {
    using List = std::vector<std::string>;
    struct Case {
        List a;
        List b;
        bool same;
    };
    const Case cases[] = {
        {{}, {}, true},
        {{"i1", "i2"}, {"#i1", "#i2"}, true},
        {{"f.plmxml#i1"}, {"i1"}, true},  // only the id parts count
        {{"i1", "i2"}, {"i2", "i1"}, false},
        {{"i1"}, {"i1", "i2"}, false},
        {{}, {""}, false},
        {{"I1"}, {"i1"}, false},  // exact, case-sensitive
        {{"i1 "}, {"i1"}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sameReferences(c.a, c.b), c.same)
            << ::testing::PrintToString(c.a) << " vs " << ::testing::PrintToString(c.b);
        EXPECT_EQ(sameReferences(c.b, c.a), c.same);
    }
}

TEST(ReferenceFunctions, ReadReferenceListAppendsWhiteSpaceSeparatedWords) {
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

TEST(ReferenceFunctions, ReadFloatListReadsNumbersUntilTheFirstNonNumber) {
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

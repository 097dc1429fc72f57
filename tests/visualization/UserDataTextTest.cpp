// The user values of an entry's element as one line of XML-shaped text.
#include "tests/visualization/HandBuiltStructure.h"
#include "visualization/UserDataText.h"
#include "xml/cad/CADDocument.h"
#include "xml/cad/CADProductDef.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

using namespace Kelo::Visualization;
using Kelo::Visualization::Testing::HandBuiltStructure;
using Kelo::XML::CAD::CADDocument;
using Kelo::XML::CAD::CADUserValue;

namespace {

/// The user data text of an entry standing for a product definition whose content is `body`.
std::string textOf(const std::string& body) {
    // Together with the process id this gives each call a file name of its own, also when several
    // test processes share the temporary folder.
    static int serial = 0;
    const std::string path = ::testing::TempDir() + "structure_userdata_" + std::to_string(getpid()) + "_" +
                             std::to_string(++serial) + ".plmxml";
    {
        // The inner block closes the stream, so the whole text is in the file before it is loaded.
        // Binary mode keeps line breaks and non-ASCII bytes as the test gave them.
        std::ofstream out(path, std::ios::binary);
        // The body goes in unescaped, so callers pass markup and write entities themselves.
        out << "<PLMXML><ProductDef id=\"pd\">" << body << "</ProductDef></PLMXML>";
    }
    CADDocument document;
    document.load(path);
    // Removed before the text is asked for, so the answer comes from the loaded document alone.
    std::remove(path.c_str());
    // Declared after the document and so destroyed before it, since the entry is given an element
    // of that document.
    HandBuiltStructure structure;
    // The entry has no node: the text depends on the element only.
    structure.addEntry(HandBuiltStructure::noParent, osg::NodePtr(), document.getProductDef(0));
    return structure.getUserDataText(0);
}

}  // namespace

TEST(UserDataText, ValuesInOrderWithTypeTitleAndValue) {
    // The second value has no type attribute and is written as a string. Self-closed input
    // elements come out with a separate end tag.
    EXPECT_EQ(textOf(R"(<UserData><UserValue type="int" title="Count" value="3"/>)"
                     R"(<UserValue title="Colour" value="red"/></UserData>)"),
              R"(<UserData><UserValue type="int" title="Count" value="3"></UserValue>)"
              R"(<UserValue type="string" title="Colour" value="red"></UserValue></UserData>)");
}

TEST(UserDataText, EveryTypeWord) {
    struct Case {
        const char* attribute;
        const char* written;
    };
    // The written words are not all words the reader knows: dateTime goes out as datetime, which
    // read in again counts as a string.
    const Case cases[] = {
        {"int", "int"},
        {"ints", "intlist"},
        {"real", "real"},
        {"reals", "reallist"},
        {"boolean", "boolean"},
        {"booleans", "booleanlist"},
        {"string", "string"},
        {"reference", "reference"},
        {"enum", "enum"},
        {"list", "list"},
        {"dateTime", "datetime"},
        // words outside the vocabulary, other letter case included, leave the value a string
        {"Int", "string"},
        {"datetime", "string"},
        {"", "string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        EXPECT_EQ(textOf(std::string("<UserData><UserValue type=\"") + c.attribute +
                         "\" title=\"t\" value=\"v\"/></UserData>"),
                  std::string("<UserData><UserValue type=\"") + c.written +
                      "\" title=\"t\" value=\"v\"></UserValue></UserData>");
    }
}

TEST(UserDataText, TypeWordsOfTheEnumeration) {
    EXPECT_STREQ(userValueTypeWord(CADUserValue::Ints), "intlist");
    EXPECT_STREQ(userValueTypeWord(CADUserValue::DateTime), "datetime");
    // Numbers that stand for no type give an empty text and not a null pointer; EXPECT_STREQ tells
    // the two apart.
    EXPECT_STREQ(userValueTypeWord(CADUserValue::UserValueType(11)), "");
    EXPECT_STREQ(userValueTypeWord(CADUserValue::UserValueType(-1)), "");
}

TEST(UserDataText, TitlesAndValuesGoOutAsStored) {
    struct Case {
        const char* attributes;
        const char* written;
    };
    // In the last case the literals are split after the bytes of the umlaut because a hex escape
    // takes in every hex digit that follows, and the d and e of "der" are such digits. The bytes
    // must come out unchanged.
    const Case cases[] = {
        // empty texts keep their quotes
        {R"(title="" value="")", R"(title="" value="")"},
        {R"(value="1")", R"(title="" value="1")"},
        // decoded entities are written back raw: no escaping
        {R"(title="a &quot;b&quot;" value="x &amp; y &lt;z&gt;")", R"(title="a "b"" value="x & y <z>")"},
        {R"(title="it's" value="&apos;q&apos;")", R"(title="it's" value="'q'")"},
        // leading and trailing blanks are not trimmed
        {R"(title=" t " value="  v")", R"(title=" t " value="  v")"},
        // the title wins over the name whatever their order
        {R"(title="T" name="N" value="v")", R"(title="T" value="v")"},
        {R"(name="N" value="v")", R"(title="N" value="v")"},
        {"title=\"R\xc3\xa4"
         "der\" value=\"\xe2\x82\xac\"",
         "title=\"R\xc3\xa4"
         "der\" value=\"\xe2\x82\xac\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        // The type is the same on both sides, so a difference can only come from the title and
        // value.
        EXPECT_EQ(textOf(std::string("<UserData><UserValue type=\"real\" ") + c.attributes + "/></UserData>"),
                  std::string("<UserData><UserValue type=\"real\" ") + c.written + "></UserValue></UserData>");
    }
}

TEST(UserDataText, OnlyTheLastUserDataAndOnlyTypeTitleValue) {
    // The first UserData leaves no trace. Of the second, the format attribute, the nested list and
    // the item beside the value are dropped, while the value itself is kept.
    EXPECT_EQ(textOf(R"(<UserData><UserValue title="first" value="1"/></UserData>)"
                     R"(<UserData><UserValue type="list" title="second" value="2" format="%d">)"
                     R"(<UserList><Item>a</Item></UserList></UserValue><Item>stray</Item></UserData>)"),
              R"(<UserData><UserValue type="list" title="second" value="2"></UserValue></UserData>)");
}

TEST(UserDataText, NoValuesNoUserDataNoElement) {
    // An empty UserData still gives its pair of tags; only a missing one gives an empty text.
    EXPECT_EQ(textOf("<UserData/>"), "<UserData></UserData>");
    EXPECT_EQ(textOf(""), "");

    // An entry without an element, asked both through the structure by id and on the entry itself.
    HandBuiltStructure structure;
    structure.addEntry(HandBuiltStructure::noParent);
    EXPECT_EQ(structure.getUserDataText(0), "");
    EXPECT_EQ(structure.entry(0).getUserDataText(), "");
}

TEST(UserDataText, OneLineForManyValues) {
    std::string body = "<UserData>";
    std::string expected = "<UserData>";
    for (int i = 0; i < 500; ++i) {
        // Each value starts on a new, indented line in the input; this white space between
        // elements must not reach the output.
        body += "\n  <UserValue type=\"int\" title=\"n" + std::to_string(i) + "\" value=\"" + std::to_string(i) +
                "\"/>";
        expected += "<UserValue type=\"int\" title=\"n" + std::to_string(i) + "\" value=\"" + std::to_string(i) +
                    "\"></UserValue>";
    }
    body += "\n</UserData>";
    expected += "</UserData>";
    const std::string text = textOf(body);
    // The comparison below covers this as well, but here a stray line break is reported by itself,
    // without two texts of 500 values.
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text, expected);
}

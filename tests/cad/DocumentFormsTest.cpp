// Documents that are PLM XML in another form than plain UTF-8 with unprefixed names: UTF-16 and
// UTF-32 with their byte order marks (converted to UTF-8 before the parser reads them, since it
// reads UTF-8 only), and a root that names a namespace prefix for every element.
#include "CADTestSupport.h"

#include "xml/cad/CADInstance.h"
#include "xml/cad/CADPart.h"
#include "xml/cad/CADProductDef.h"
#include "xml/cad/CADProductView.h"
#include "xml/cad/CADTransform.h"
#include "xml/cad/CADUserData.h"

using namespace Kelo::XML::CAD;
using CADTest::load;
using CADTest::loadFails;

namespace {

/// The text in UTF-8.
std::string utf8(const std::u32string& text) {
    std::string out;
    for (const char32_t c : text) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | c >> 12);
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | c >> 18);
            out += char(0x80 | (c >> 12 & 0x3F));
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

/// The text in UTF-16 (`unitBytes` 2, surrogate pairs past U+FFFF) or UTF-32 (4), with its byte
/// order mark unless `mark` is false. Values are written as given, surrogates too.
std::string encoded(const std::u32string& text, int unitBytes, bool bigEndian, bool mark = true) {
    std::string out;
    const auto unit = [&](std::uint32_t value) {
        for (int i = 0; i < unitBytes; ++i) {
            const int shift = 8 * (bigEndian ? unitBytes - 1 - i : i);
            out += char(value >> shift & 0xFF);
        }
    };
    if (mark) unit(0xFEFF);
    for (const char32_t c : text) {
        if (unitBytes == 2 && c >= 0x10000) {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(c);
        }
    }
    return out;
}

/// A document whose declaration names `encoding`, with a part name beyond ASCII.
std::u32string documentIn(const std::u32string& encoding) {
    return U"<?xml version=\"1.0\" encoding=\"" + encoding + U"\"?>\r\n<PLMXML><ProductDef id=\"pd\">" +
           U"<Part id=\"p\" name=\"R\u00e4der \U0001F697 &#xE9;\"/></ProductDef></PLMXML>\r\n";
}
const std::u32string document = documentIn(U"UTF-16");
const std::string name = "R\u00e4der \U0001F697 \u00e9";

}  // namespace

TEST(DocumentForms, UnicodeFormsWithTheirMarkReadAsUtf8) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"UTF-8", utf8(documentIn(U"UTF-8"))},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + utf8(documentIn(U"UTF-8"))},
        {"UTF-16LE", encoded(document, 2, false)},
        {"UTF-16BE", encoded(document, 2, true)},
        {"UTF-32LE", encoded(documentIn(U"UTF-32"), 4, false)},
        {"UTF-32BE", encoded(documentIn(U"UTF-32"), 4, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto loaded = load(c.bytes);
        const CADPart* part = loaded->findPart("p");
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->getName(), name);  // the character reference as UTF-8 too, whatever the declaration says
    }
}

TEST(DocumentForms, UnicodeFormsThatAreNotWellFormedAreRefused) {
    const std::u32string loneHigh = U"<PLMXML><ProductDef><Part name=\"" + std::u32string(1, 0xD800) + U"x\"/>" +
                                    U"</ProductDef></PLMXML>";
    const std::u32string loneLow = U"<PLMXML><ProductDef><Part name=\"" + std::u32string(1, 0xDC00) + U"\"/>" +
                                   U"</ProductDef></PLMXML>";
    const std::u32string pastUnicode = U"<PLMXML><ProductDef><Part name=\"" + std::u32string(1, 0x110000) + U"\"/>" +
                                       U"</ProductDef></PLMXML>";
    using Kind = CADLoadError::Kind;
    struct Case {
        const char* what;
        std::string bytes;
        Kind kind;
        const char* encoding;  // named by the error
    };
    const Case cases[] = {
        {"a high surrogate without its low one", encoded(loneHigh, 2, false), Kind::InvalidEncoding, "UTF-16LE"},
        {"a low surrogate alone", encoded(loneLow, 2, true), Kind::InvalidEncoding, "UTF-16BE"},
        {"a surrogate in UTF-32", encoded(loneLow, 4, false), Kind::InvalidEncoding, "UTF-32LE"},
        {"a value past U+10FFFF", encoded(pastUnicode, 4, true), Kind::InvalidEncoding, "UTF-32BE"},
        {"UTF-16 ending inside a unit", encoded(document, 2, false) + "<", Kind::InvalidEncoding, "UTF-16LE"},
        {"UTF-32 ending inside a unit", encoded(document, 4, true) + std::string("\0\0", 2), Kind::InvalidEncoding,
         "UTF-32BE"},
        // the parser's own verdict on the bytes (without a mark the text ends at the NUL after "<")
        {"UTF-16 without its mark", encoded(document, 2, false, false), Kind::NoRootElement, nullptr},
        {"a mark alone", encoded(U"", 2, true), Kind::NotWellFormed, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto error = CADTest::loadError(c.bytes);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind, c.kind);
        if (c.encoding) {
            EXPECT_EQ(error->description, c.encoding);
        }
    }
}

TEST(DocumentForms, PrefixedRootGivesItsPrefixToTheElements) {
    auto loaded = load(R"(<?xml version="1.0"?><plm:PLMXML xmlns:plm="http://www.plmxml.org/Schemas/PLMXMLSchema"
        xmlns:x="urn:other"><plm:ProductDef id="pd"><plm:InstanceGraph rootRefs="i">
        <plm:Instance id="i" partRef="#p"><plm:Transform>1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1</plm:Transform>
          <plm:UserData><plm:UserValue title="Owner" value="design"/></plm:UserData></plm:Instance>
        <plm:Part id="p" name="wheel"><plm:Representation id="r" format="JT" location="wheel.jt"/></plm:Part>
        <Part id="plain" name="written without the prefix"/><x:Part id="other"/>
        </plm:InstanceGraph><plm:ProductView id="pv" rootRefs="o"><plm:Occurrence id="o" instanceRefs="#i"/>
        </plm:ProductView></plm:ProductDef></plm:PLMXML>)");
    ASSERT_EQ(loaded->getNumProductDefs(), 1u);
    EXPECT_EQ(loaded->getProductDef(0)->getNumInstanceGraphs(), 1u);
    const CADInstance* instance = loaded->findInstance("i");
    ASSERT_NE(instance, nullptr);
    const CADTransform* transform = loaded->findTransform(instance->getTransformRef());
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->getValues().size(), 16u);
    ASSERT_NE(instance->getUserData(), nullptr);
    EXPECT_EQ(instance->getUserData()->getValues().size(), 1u);
    const CADPart* part = loaded->findPart("p");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->getRepresentationRefs().size(), 1u);
    EXPECT_NE(loaded->findPart("plain"), nullptr);
    EXPECT_EQ(loaded->findPart("other"), nullptr);  // another namespace's element is not a part
    EXPECT_NE(loaded->getActiveProductView(), nullptr);
    EXPECT_NE(loaded->findOccurrence("o"), nullptr);

    // The end tags are matched as written.
    EXPECT_TRUE(loadFails("<plm:PLMXML><plm:ProductDef></ProductDef></plm:PLMXML>"));
    EXPECT_TRUE(loadFails("<plm:PLMXML><plm:ProductDef/></PLMXML>"));
}

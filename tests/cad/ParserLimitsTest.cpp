#include "CADTestSupport.h"

#include "xml/cad/CADOccurrence.h"
#include "xml/cad/CADXmlStream.h"
#include "xml/cad/CADProductDef.h"

#include <cstring>

using namespace Kelo::XML::CAD;

namespace {

std::string repeat(const std::string& piece, std::size_t count) {
    std::string text;
    text.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i) text += piece;
    return text;
}

// PLMXML, ProductDef and `occurrences` nested Occurrence elements: 2 + occurrences levels.
std::string nestedDocument(std::size_t occurrences) {
    return "<PLMXML><ProductDef id=\"pd\">" + repeat("<Occurrence>", occurrences) +
           repeat("</Occurrence>", occurrences) + "</ProductDef></PLMXML>";
}

// Whether the stream, opening only the first element, refuses `text` for going past the bounds.
bool passesLimits(const char* text, unsigned int maxDepth, unsigned int maxAttributes) {
    std::string padded = text + std::string(8, '\0');
    CADXmlStream stream(padded.data(), std::strlen(text), maxDepth, maxAttributes);
    if (stream.openRoot()) {
        CADXmlStream::Step step;
        do step = stream.next(nullptr);
        while (step == CADXmlStream::Step::Element);
        if (step == CADXmlStream::Step::Closed) stream.finish();
    }
    return stream.passedLimit() != CADXmlStream::Limit::None;
}

}  // namespace

TEST(ParserLimits, CountsElementNestingTheWayTheParserSeesIt) {
    struct Case {
        const char* text;
        bool exceeds;  // with at most 3 levels and 2 attributes per element
    };
    const Case cases[] = {
        // element levels
        {"<a><b><c/></b></a>", false},
        {"<a><b><c><d/></c></b></a>", true},
        {"<a><b><c></c></b><b><c></c></b></a>", false},
        {"<a><b/><b/><b/><b><c/></b></a>", false},
        {"<_a><\xc3\xa9><c><d>", true},
        // passed over: comments, CDATA, quoted values, declarations, instructions, DOCTYPE
        {"<a><!-- <b><c><d> --><b></b></a>", false},
        {"<a><![CDATA[<b><c><d>]]></a>", false},
        {"<a x=\"<b><c><d>\" y='<b><c>'></a>", false},
        {"<?xml version=\"1.0\"?><?pi x?><!DOCTYPE a><a><b><c/></b></a>", false},
        {"<a><1><2><3><4></a>", false},
        // elements after the first are parsed, and counted, too
        {"<a/><b><c><d/></c></b>", false},
        {"<a/><b><c><d><e/></d></c></b>", true},
        // the parser ends these at the first '>': what follows is counted
        {"<?pi \"><a><b><c><d>\" ?>", true},
        // ... and after this one it meets a quote outside any element, and stops
        {"<!DOCTYPE a [ <!ENTITY e \"> \"> ]><a><b><c><d>", false},
        // a declaration inside an element: its quoted values may hold what looks like an end tag
        {"<a><?xml version=\"x></b>\"?><b><c><d>", true},
        // declared or marked UTF-8: a lead byte takes the bytes after it, a quote or a '<' too
        {"<?xml version=\"1.0\"?><a v=\"\xF0\"'x\"><b><c><d>", true},
        {"\xEF\xBB\xBF<a v=\"\xF0\"'x\"><b><c><d>", true},
        {"<?xml version=\"1.0\"?><a><b>\xF0</b><c><d>", true},
        // ... also a lead byte at the end of the stretch the stream lets the parser read uncounted
        // (here up to the third '<'): the parser must not step over its end into deeper levels
        {"\xEF\xBB\xBF<a><b v='<\xF0<'>x'><c><d/></c></b></a>", true},
        // without a declaration, or declared otherwise, every byte is a character: the parser
        // then finds no attribute name after the value and stops
        {"<a v=\"\xF0\"'x\"><b><c><d>", false},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a v=\"\xF0\"'x\"><b><c><d>", false},
        // a character reference ends at the first ';' with digits back to the nearest '#' or 'x'
        {"<a v=\"&#x\"/>x1;\"><a v=\"&#x\"/>x1;\"><a v=\"&#x\"/>x1;\"><a v=\"&#x\"/>x1;\">", true},
        {"<a><b>&#</b>#1;<c><d>", true},
        {"<a><b>&#x31;&#49;&amp;</b><b></b></a>", false},
        // a quote in element content is plain text
        {"<a>\"<b><c><d>\"</d></c></b></a>", true},
        // attributes per start tag
        {"<a x=\"1\" y=\"2\"/>", false},
        {"<a x=\"1\" y=\"2\" z=\"3\"/>", true},
        {"<a x=\"=\" y=\"==\"/>", false},
    };
    for (const Case& c : cases) EXPECT_EQ(passesLimits(c.text, 3, 2), c.exceeds) << c.text;
}

// With one bound far looser than the other, the tighter one still holds for what the stream
// lets the parser read uncounted.
TEST(ParserLimits, TheTighterBoundHoldsWhenTheOtherIsLoose) {
    EXPECT_TRUE(passesLimits("<a><b x='1' y='2' z='3'/></a>", 100, 2));
    EXPECT_FALSE(passesLimits("<a><b x='1' y='2'/></a>", 100, 2));
    EXPECT_TRUE(passesLimits("<a><b><c><d/></c></b></a>", 3, 100));
    EXPECT_FALSE(passesLimits("<a><b><c/></b></a>", 3, 100));
}

TEST(ParserLimits, NestingUpToTheBoundLoads) {
    auto document = CADTest::load(nestedDocument(CADDocument::maxNestingDepth - 2));
    ASSERT_EQ(document->getNumProductDefs(), 1u);
    ASSERT_EQ(document->getProductDef(0)->getOccurrenceIds().size(), 1u);
    // The innermost occurrence is registered too.
    const CADBase* element = document->findOccurrence(document->getProductDef(0)->getOccurrenceIds()[0]);
    std::size_t depth = 0;
    while (element && !element->getChildren().empty()) {
        element = element->getChildren()[0];
        ++depth;
    }
    EXPECT_EQ(depth, CADDocument::maxNestingDepth - 3);
}

TEST(ParserLimits, DeeperNestingFailsBeforeTheParserRecursesIntoIt) {
    // Far deeper than a thread's stack would take in the parser, also where a fault follows.
    for (const std::string& text : {nestedDocument(CADDocument::maxNestingDepth - 1),
                                    "<PLMXML><ProductDef>" + repeat("<Occurrence>", 200000)}) {
        const auto error = CADTest::loadError(text);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind, CADLoadError::Kind::NestingBound);
        EXPECT_EQ(error->bound, CADDocument::maxNestingDepth);
    }
}

TEST(ParserLimits, NestingInsideCommentsAndValuesDoesNotCount) {
    const std::string deep = repeat("<Occurrence>", 5000);
    auto document = CADTest::load("<PLMXML><!--" + deep + "--><ProductDef id=\"pd\" name=\"" + "&lt;" +
                                  "\">"
                                  "<![CDATA[" +
                                  deep + "]]><Part id=\"p\" name='" + deep + "'/></ProductDef></PLMXML>");
    EXPECT_EQ(document->getNumProductDefs(), 1u);
    EXPECT_NE(document->findPart("p"), nullptr);
}

TEST(ParserLimits, AttributeCountIsBounded) {
    auto attributes = [](unsigned int count) {
        std::string text;
        for (unsigned int i = 0; i < count; ++i) text += " a" + std::to_string(i) + "=\"\"";
        return text;
    };
    const unsigned int bound = CADDocument::maxAttributesPerElement;
    auto document = CADTest::loadProductDef("<Part id=\"p\"" + attributes(bound - 1) + "/>");
    EXPECT_NE(document->findPart("p"), nullptr);
    const auto error = CADTest::loadError("<PLMXML><ProductDef><Part id=\"p\"" + attributes(bound) + "/></ProductDef></PLMXML>");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, CADLoadError::Kind::AttributeBound);
    EXPECT_EQ(error->bound, bound);
}

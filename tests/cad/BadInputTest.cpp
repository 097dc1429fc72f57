#include "CADTestSupport.h"

#include "tests/FolderListing.h"
#include "xml/cad/CADPart.h"
#include "xml/cad/CADProductDef.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <sys/stat.h>
#include <vector>

using namespace Kelo::XML::CAD;
using CADTest::fixture;
using CADTest::loadError;
using CADTest::loadFails;
using CADTest::readFixture;

namespace {

// A load that must not crash: it fails cleanly, or gives a model whose lookups work.
void expectFailureOrModel(const std::string& bytes) {
    CADTest::TempFile file(bytes);
    CADDocument document;
    try {
        document.load(file.path);
    } catch (const std::exception&) {
        EXPECT_EQ(document.getNumProductDefs(), 0u);
        return;
    }
    for (unsigned int i = 0; i < document.getNumProductDefs(); ++i) {
        CADProductDef* productDef = document.getProductDef(i);
        for (unsigned int g = 0; g < productDef->getNumInstanceGraphs(); ++g)
            EXPECT_NE(productDef->getInstanceGraph(g), nullptr);
        productDef->findOccurrences({"i1"});
    }
    document.findPart("p1");
    document.getActiveProductView();
}

}  // namespace

TEST(BadInput, FilesThatAreNotReadableDocumentsFailSayingWhatTheyAre) {
    using Kind = CADLoadError::Kind;
    const std::string directory = testing::TempDir();
    CADTest::TempFile file("<PLMXML/>");
    // A pipe without a writer: refused at once instead of waiting for one.
    const std::string pipe = directory + "cad_test_pipe_" + std::to_string(::getpid());
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        std::string path;
        Kind kind;
    };
    std::vector<Case> cases = {
        {directory, Kind::Directory},
        {directory + "no-such-file.plmxml", Kind::NotFound},
        {"", Kind::NotFound},
        {file.path + "/inside.plmxml", Kind::NotFound},  // a path through a file
        {"/dev/null", Kind::NotRegularFile},
        {"/dev/zero", Kind::NotRegularFile},  // a device that never ends
        {pipe, Kind::NotRegularFile},
        {std::string(PLMXML_BAD_INPUT) + "/empty.plmxml", Kind::Empty},
    };
    // A regular file whose stated size (0) is less than what it holds: read past that size.
    if (::access("/proc/self/status", R_OK) == 0) cases.push_back({"/proc/self/status", Kind::NotWellFormed});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto error = CADTest::fileLoadError(c.path);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind, c.kind);
    }
    std::remove(pipe.c_str());
}

TEST(BadInput, FileThatCannotBeOpenedCarriesTheSystemsReason) {
    CADTest::TempFile file("<PLMXML/>");
    ASSERT_EQ(::chmod(file.path.c_str(), 0), 0);
    if (::access(file.path.c_str(), R_OK) == 0) GTEST_SKIP() << "this user reads any file";
    const auto error = CADTest::fileLoadError(file.path);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, CADLoadError::Kind::Unreadable);
    EXPECT_EQ(error->systemError, EACCES);
}

TEST(BadInput, TextsThatAreNotPLMXMLDocumentsFailWithTheParsersPlace) {
    using Kind = CADLoadError::Kind;
    struct Case {
        const char* text;
        Kind kind;
        int line;  // and column, where the parser (or the end of the text) places the fault
        int column;
    };
    const Case cases[] = {
        // nothing the parser could read (placed where the text that is no markup begins)
        {" \n\t", Kind::NotWellFormed, 0, 0},
        {"plain text", Kind::NotWellFormed, 1, 1},
        {"\n  plain text", Kind::NotWellFormed, 2, 3},
        {"<?xml version=\"1.0\"?>", Kind::NoRootElement, 0, 0},
        {"<!-- only a comment -->", Kind::NoRootElement, 0, 0},
        {"<!-- a comment that never ends <PLMXML/>", Kind::NoRootElement, 0, 0},
        // faults the parser places
        {"<PLMXML><ProductDef></PLMXML>", Kind::NotWellFormed, 1, 21},
        {"<PLMXML><ProductDef id=\"a\" id=\"b\"/></PLMXML>", Kind::NotWellFormed, 1, 28},
        {"<PLMXML>\n  <ProductDef>\n    <Part id=\"a/></ProductDef></PLMXML>", Kind::NotWellFormed, 3, 11},
        {"<PLMXML>\r\n<ProductDef>\r\n<Part/><Part id=\"p\" \"/>", Kind::NotWellFormed, 3, 21},
        {"<PLMXML>\n<ProductDef id=\"a\">\n  <Part", Kind::NotWellFormed, 3, 4},
        // faults at the end of the text: an element, a comment, a CDATA section that never ends
        {"<PLMXML>", Kind::NotWellFormed, 1, 9},
        {"<PLMXML><!-- open comment </PLMXML>", Kind::NotWellFormed, 1, 36},
        {"<PLMXML><![CDATA[ open </PLMXML>", Kind::NotWellFormed, 1, 33},
        // well-formed, another root
        {"<Assembly/>", Kind::OtherRoot, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto error = loadError(c.text);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind, c.kind);
        EXPECT_EQ(error->line, c.line);
        EXPECT_EQ(error->column, c.column);
        if (c.kind == Kind::NotWellFormed) {
            EXPECT_FALSE(error->description.empty());
        }
    }
}

// The parser places no fault that it meets at the end of the text; the load places it there as
// the parser counts lines and columns (tabs, characters of several bytes, a byte order mark).
TEST(BadInput, FaultAtTheEndIsPlacedAsTheParserPlacesOne) {
    for (const std::string start : {"", "\xEF\xBB\xBF", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n",
                                    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"}) {
        SCOPED_TRACE(start);
        const std::string head = start + "<PLMXML>\n\t<ProductDef name=\"\xC3\xA9t\xC3\xA9\">  \t";
        const auto placed = loadError(head + "</Wrong></PLMXML>");
        const auto atEnd = loadError(head);
        ASSERT_TRUE(placed && atEnd);
        ASSERT_GT(placed->line, 0);
        EXPECT_EQ(atEnd->line, placed->line);
        EXPECT_EQ(atEnd->column, placed->column);
    }
}

// Every file in the folder of bad input fails to load: adding a file adds a case.
class BadInputFile : public testing::TestWithParam<std::string> {};

TEST_P(BadInputFile, FailsToLoad) {
    EXPECT_TRUE(CADTest::fileLoadError(std::string(PLMXML_BAD_INPUT) + "/" + GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Folder, BadInputFile, testing::ValuesIn(filesIn(PLMXML_BAD_INPUT)),
                         [](const testing::TestParamInfo<std::string>& info) { return alphanumeric(info.param); });

TEST(BadInput, FolderOfBadInputIsFound) {
    // An empty listing would pass every case by having none.
    EXPECT_FALSE(filesIn(PLMXML_BAD_INPUT).empty()) << PLMXML_BAD_INPUT;
}

TEST(BadInput, InvalidUtf8FailsOrLoadsButNeverCrashes) {
    for (const char* name : {"invalid-utf8.plmxml", "legacy-encoding.plmxml"}) {
        SCOPED_TRACE(name);
        expectFailureOrModel(readFixture(name));
    }
    // Every way a multi-byte sequence can be cut off by the end of the text.
    const std::string head = "<PLMXML><ProductDef id=\"a\"><Part id=\"p1\" name=\"";
    for (const char* tail : {"\xc3", "\xe2\x82", "\xf0\x9f\x98", "\xf0", "\xff", "\"/>\xf0", "\"/></ProductDef>\xe2"})
        expectFailureOrModel(head + tail);
}

TEST(BadInput, LegacyEncodingKeepsTheBytes) {
    CADDocument document;
    ASSERT_NO_THROW(document.load(fixture("legacy-encoding.plmxml")));
    ASSERT_NE(document.findPart("p\xc3"), nullptr);
    EXPECT_EQ(document.findPart("p\xc3")->getName(), "\xe9t\xe9");
}

TEST(BadInput, EveryTruncationOfAValidFileFailsOrLoads) {
    const std::string whole = readFixture("assembly.plmxml");
    ASSERT_GT(whole.size(), 1000u);
    for (std::size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        expectFailureOrModel(whole.substr(0, length));
    }
}

TEST(BadInput, HugeAttributeValueIsKept) {
    const std::string name(8u << 20, 'n');
    auto document = CADTest::loadProductDef("<Part id=\"p1\" name=\"" + name + "\"/>");
    ASSERT_NE(document->findPart("p1"), nullptr);
    EXPECT_EQ(document->findPart("p1")->getName(), name);
}

TEST(BadInput, NulByteEndsTheDocumentText) {
    // The parser reads up to the first NUL, as its own file loading does.
    EXPECT_TRUE(loadFails(std::string("<PLMXML><ProductDef/>\0</PLMXML>", 31)));
    auto document = CADTest::load(std::string("<PLMXML><ProductDef id=\"a\"/></PLMXML>\0<junk", 43));
    EXPECT_EQ(document->getNumProductDefs(), 1u);
}

TEST(BadInput, LineEndsAreNormalisedInAttributeValues) {
    auto document = CADTest::load(
        "<PLMXML>\r\n<ProductDef>\r<Part id=\"p1\" name=\"a\r\nb\rc\"/></ProductDef></PLMXML>");
    ASSERT_NE(document->findPart("p1"), nullptr);
    EXPECT_EQ(document->findPart("p1")->getName(), "a\nb\nc");
}

TEST(BadInput, GeneratedIdsCannotOutgrowTheFile) {
    // Every id-less child copies its parent's id: a long id over many children is refused
    // instead of taking memory without bound.
    const std::string longId(64u << 10, 'x');
    std::string children;
    for (int i = 0; i < 2000; ++i) children += "<Occurrence/>";
    const std::string text = "<PLMXML><ProductDef id=\"" + longId + "\">" + children + "</ProductDef></PLMXML>";
    const auto error = loadError(text);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, CADLoadError::Kind::GeneratedIdBound);
    EXPECT_GT(error->bound, 16 * text.size());  // a bound many times the file

    // The same long id over a few children is fine.
    auto document = CADTest::load("<PLMXML><ProductDef id=\"" + longId +
                                  "\"><Occurrence/><Occurrence/>"
                                  "</ProductDef></PLMXML>");
    ASSERT_EQ(document->getNumProductDefs(), 1u);
    ASSERT_EQ(document->getProductDef(0)->getOccurrenceIds().size(), 2u);
    EXPECT_TRUE(CADTest::startsWith(document->getProductDef(0)->getOccurrenceIds()[1], longId + "_o"));
}

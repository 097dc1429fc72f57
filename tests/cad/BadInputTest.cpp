#include "CADTestSupport.h"

#include "tests/FolderListing.h"
#include "xml/cad/CADPart.h"
#include "xml/cad/CADProductDef.h"

#include <algorithm>
#include <cctype>
#include <sys/stat.h>
#include <vector>

using namespace Kelo::XML::CAD;
using CADTest::fixture;
using CADTest::loadFails;
using CADTest::readFixture;

namespace {

bool fileLoadFails(const std::string& path) {
    CADDocument document;
    try {
        document.load(path);
    } catch (const std::exception&) {
        return document.getNumProductDefs() == 0;
    }
    return false;
}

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

TEST(BadInput, FilesThatAreNotReadableDocumentsFail) {
    const std::string directory = testing::TempDir();
    EXPECT_TRUE(fileLoadFails(directory));
    EXPECT_TRUE(fileLoadFails(directory + "no-such-file.plmxml"));
    EXPECT_TRUE(fileLoadFails(""));
    EXPECT_TRUE(fileLoadFails("/dev/null"));
    EXPECT_TRUE(fileLoadFails("/dev/zero"));  // a device that never ends
    // A regular file whose stated size (0) is less than what it holds: read past that size.
    if (::access("/proc/self/status", R_OK) == 0) {
        EXPECT_TRUE(fileLoadFails("/proc/self/status"));
    }

    // A pipe without a writer: refused at once instead of waiting for one.
    const std::string pipe = directory + "cad_test_pipe_" + std::to_string(::getpid());
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_TRUE(fileLoadFails(pipe));
    std::remove(pipe.c_str());
}

TEST(BadInput, TextsThatAreNotPLMXMLDocumentsFail) {
    const char* texts[] = {
        "",
        " \n\t",
        "<PLMXML>",
        "<PLMXML><ProductDef></PLMXML>",
        "<PLMXML><ProductDef id=\"a\" id=\"b\"/></PLMXML>",
        "<PLMXML><ProductDef id=\"a/></PLMXML>",
        "<PLMXML><!-- open comment </PLMXML>",
        "<PLMXML><![CDATA[ open </PLMXML>",
        "plain text",
        "<?xml version=\"1.0\"?>",
        "<!-- only a comment -->",
    };
    for (const char* text : texts) EXPECT_TRUE(loadFails(text)) << text;
}

// Every file in the folder of bad input fails to load: adding a file adds a case.
class BadInputFile : public testing::TestWithParam<std::string> {};

TEST_P(BadInputFile, FailsToLoad) {
    EXPECT_TRUE(fileLoadFails(std::string(PLMXML_BAD_INPUT) + "/" + GetParam()));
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
    EXPECT_TRUE(loadFails("<PLMXML><ProductDef id=\"" + longId + "\">" + children + "</ProductDef></PLMXML>"));

    // The same long id over a few children is fine.
    auto document = CADTest::load("<PLMXML><ProductDef id=\"" + longId +
                                  "\"><Occurrence/><Occurrence/>"
                                  "</ProductDef></PLMXML>");
    ASSERT_EQ(document->getNumProductDefs(), 1u);
    ASSERT_EQ(document->getProductDef(0)->getOccurrenceIds().size(), 2u);
    EXPECT_TRUE(CADTest::startsWith(document->getProductDef(0)->getOccurrenceIds()[1], longId + "_o"));
}

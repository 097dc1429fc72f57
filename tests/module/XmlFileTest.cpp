// Exports named ".xml": the message handler takes those whose start opens a root "PLMXML" and
// leaves every other one to the other modules without a word.
#include "tests/module/ModuleTestSupport.h"

#include "module/PLMXMLFileCheck.h"
#include "module/znPLMXMLModule.h"
#include "platform/host/HostRecords.h"
#include "platform/host/znLog.h"
#include "platform/host/znMessage.h"
#include "platform/osg/Node.h"

#include <QString>
#include <filesystem>
#include <fstream>

using namespace moduletest;

namespace {

using XmlFileTest = PluginTest;

/// The ASCII text in UTF-16 or UTF-32, either byte order, with its byte order mark.
std::string encoded(const std::string& text, int unitBytes, bool bigEndian) {
    std::string out;
    // The byte 0xFF never occurs in ASCII text, so it can stand in front as a placeholder for the
    // mark. Reading through unsigned char matters: a signed char would give -1 and the comparison
    // with 0xFF would fail.
    for (const unsigned char c : "\xFF" + text) {
        const unsigned int value = c == 0xFF ? 0xFEFF : c;  // the mark first
        // Takes the lowest byte first for little-endian and the highest first for big-endian. With
        // two bytes the mark 0xFEFF becomes FF FE or FE FF, and '<' (0x3C) becomes 3C 00 or 00 3C;
        // with four bytes little-endian the mark is FF FE 00 00.
        for (int i = 0; i < unitBytes; ++i) out += char(value >> (8 * (bigEndian ? unitBytes - 1 - i : i)) & 0xFF);
    }
    return out;
}

TEST(PLMXMLRootCheck, FindsTheRootAfterWhatMayPrecedeIt) {
    // Holds a decoy "<PLMXML>" that must not count as the root, since it stands inside the
    // comment.
    const std::string longComment = "<!-- " + std::string(100000, '-') + " <PLMXML> -->";
    const std::string longInstruction = "<?export " + std::string(20000, '?') + " ?>";
    // Names UTF-16 in its declaration but is also encoded in four-byte units below, and must be
    // recognised there too: the mark decides, not the declared name.
    const std::string declared = "<?xml version=\"1.0\" encoding=\"UTF-16\"?><!-- x --><plm:PLMXML xmlns:plm=\"p\">";
    struct Case {
        std::string text;
        bool root;
    };
    // Some cases sit on exact edges. In the comment of 8187 spaces, 4 + 8187 = 8191 characters
    // come before "-->", so a boundary at 8192 falls after its first dash. The comment of 17 << 20
    // spaces is 17825792 characters long and the root behind it is no longer found. In
    // "<!--><PLMXML>" the dashes that open the comment may not also close it, so the comment never
    // ends.
    const Case cases[] = {
        // what precedes the root
        {"<PLMXML>", true},
        {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<PLMXML "
         "xmlns=\"http://www.plmxml.org/Schemas/PLMXMLSchema\">",
         true},
        {"<?xml version=\"1.0\"?><!-- exported <PLMXML> --><?stylesheet x?>\n<!DOCTYPE PLMXML>\t<PLMXML/>", true},
        {"  <PLMXML\n schemaVersion=\"6\">", true},
        // comments and instructions longer than one read, and a prolog past the look's bound
        {longComment + longInstruction + "<PLMXML>", true},
        {"<!--" + std::string(8187, ' ') + "--><PLMXML>", true},  // the first read ends inside "-->"
        {"<!-- " + std::string(std::size_t(17) << 20, ' ') + " --><PLMXML>", false},
        // a namespace prefix
        {"<plm:PLMXML>", true},
        {"<plm:PLMXML xmlns:plm=\"http://www.plmxml.org/Schemas/PLMXMLSchema\">", true},
        {"<:PLMXML>", false},
        {"<a:b:PLMXML>", false},
        {"<plm:PLMXMLx>", false},
        {"<plm:Catalogue>", false},
        // UTF-16 and UTF-32, known by their mark
        {encoded(declared, 2, false), true},
        {encoded(declared, 2, true), true},
        {encoded(declared, 4, false), true},
        {encoded(declared, 4, true), true},
        {encoded(longComment + "<PLMXML>", 2, false), true},
        {encoded("<Catalogue>", 2, false), false},
        {encoded("<PLMXML>", 2, false).substr(2), false},  // UTF-16 without its mark
        // other roots and unfinished starts
        {"<PLMXMLx>", false},
        {"<plmxml>", false},
        {"<?xml version=\"1.0\"?><Assembly><PLMXML>", false},
        {"<!-- never closed <PLMXML>", false},
        {"<!--><PLMXML>", false},
        {"<PLMXML", false},
        {"text <PLMXML>", false},
        {"", false},
    };
    for (const Case& c : cases) {
        // Cut to 80 characters because the longest text has more than 17 million.
        SCOPED_TRACE(c.text.substr(0, 80));
        EXPECT_EQ(startsWithPLMXMLRoot(c.text), c.root);
    }
}

TEST_F(XmlFileTest, XmlFileOpeningPLMXMLIsImportedAnyOtherIsDeclinedSilently) {
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "plmxml-xml-files";
    std::filesystem::create_directories(folder);
    // The temporary stream is destroyed at the end of its statement, which flushes and closes the
    // file, so it is complete before its path enters the table.
    const auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(folder / name, std::ios::binary) << text;
        return (folder / name).string();
    };
    const std::string plmxml = "<?xml version=\"1.0\"?>\n<PLMXML><ProductDef id=\"pd\"/></PLMXML>";
    struct Case {
        std::string path;
        bool imported;
    };
    // Each path is imported only if both name and content fit: "EXPORT2.XmL" passes in mixed case,
    // while "export.txt" is declined although it holds the same text as "export.xml". The last two
    // entries name a file that was not written and the folder itself.
    const Case cases[] = {
        {write("export.xml", plmxml), true},
        {write("EXPORT2.XmL", plmxml), true},
        {write("utf16.xml", encoded("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<!--" + std::string(9000, ' ') +
                                        "--><plm:PLMXML xmlns:plm=\"p\"><plm:ProductDef id=\"pd\"/></plm:PLMXML>",
                                    2, false)),
         true},
        {write("other.xml", "<?xml version=\"1.0\"?><Catalogue/>"), false},
        {write("empty.xml", ""), false},
        {write("export.txt", plmxml), false},
        {(folder / "missing.xml").string(), false},
        {folder.string() + "/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        znHost::resetRecords();
        znMessage request(znPLMXMLModule::importRequestId, "filename", boost::any(QString::fromStdString(c.path)));
        znModuleBase::sendMessage(request, false);
        // A filled "node" is the sign that the request was served; a declined one leaves it empty.
        EXPECT_EQ(!request.get("node").empty(), c.imported);
        // Holds for the imported files as well as for the declined ones, the missing file and the
        // folder included.
        EXPECT_TRUE(znLog::lines().empty());
    }
    // Failed expectations above do not end the test, so the folder is removed after them too.
    std::filesystem::remove_all(folder);
}

}  // namespace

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

TEST(PLMXMLRootCheck, FindsTheRootAfterWhatMayPrecedeIt) {
    struct Case {
        const char* text;
        bool root;
    };
    // The expected values pin down where the scan may stop. A comment or DOCTYPE that mentions
    // PLMXML does not count as the root, and the first real element decides, so a PLMXML inside
    // Assembly is too late. "<PLMXML" at the end of the text is refused, since the name could
    // still go on, as in "<PLMXMLx>".
    const Case cases[] = {
        // what precedes the root
        {"<PLMXML>", true},
        {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<PLMXML "
         "xmlns=\"http://www.plmxml.org/Schemas/PLMXMLSchema\">",
         true},
        {"<?xml version=\"1.0\"?><!-- exported <PLMXML> --><?stylesheet x?>\n<!DOCTYPE PLMXML>\t<PLMXML/>", true},
        {"  <PLMXML\n schemaVersion=\"6\">", true},
        // other roots, prefixes and unfinished starts
        {"<PLMXMLx>", false},
        {"<plmxml>", false},
        {"<plm:PLMXML>", false},
        {"<?xml version=\"1.0\"?><Assembly><PLMXML>", false},
        {"<!-- never closed <PLMXML>", false},
        {"<PLMXML", false},
        {"text <PLMXML>", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(startsWithPLMXMLRoot(c.text), c.root);
    }
}

TEST_F(XmlFileTest, XmlFileOpeningPLMXMLIsImportedAnyOtherIsDeclinedSilently) {
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "plmxml-xml-files";
    std::filesystem::create_directories(folder);
    const auto write = [&](const std::string& name, const std::string& text) {
        // The unnamed stream is destroyed at the end of this statement, which closes the file
        // before a request can read it. Binary mode keeps the bytes as given.
        std::ofstream(folder / name, std::ios::binary) << text;
        return (folder / name).string();
    };
    const std::string plmxml = "<?xml version=\"1.0\"?>\n<PLMXML><ProductDef id=\"pd\"/></PLMXML>";
    struct Case {
        std::string path;
        bool imported;
    };
    // The same text is imported as "EXPORT2.XmL" but declined as "export.txt", so the suffix
    // counts, whatever its case. The last two paths name no readable file: one is missing, the
    // other is the folder itself.
    const Case cases[] = {
        {write("export.xml", plmxml), true},
        {write("EXPORT2.XmL", plmxml), true},
        {write("other.xml", "<?xml version=\"1.0\"?><Catalogue/>"), false},
        {write("empty.xml", ""), false},
        {write("export.txt", plmxml), false},
        {(folder / "missing.xml").string(), false},
        {folder.string() + "/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Clears the log between cases, so that a line found below belongs to this path.
        znHost::resetRecords();
        znMessage request(znPLMXMLModule::importRequestId, "filename", boost::any(QString::fromStdString(c.path)));
        znModuleBase::sendMessage(request, false);
        // The handler answers in the request itself: a filled "node" entry means that it imported
        // the file.
        EXPECT_EQ(!request.get("node").empty(), c.imported);
        EXPECT_TRUE(znLog::lines().empty());
    }
    std::filesystem::remove_all(folder);
}

}  // namespace

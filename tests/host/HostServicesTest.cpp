/*
 * Exercises the host services one group at a time: messages between modules, the log, the scene
 * root, import options, file type registration and path helpers. Several of these keep
 * process-wide records, such as sent message ids, log lines and call counts, which the tests read
 * back after driving the service. Tests that check such records therefore call
 * znHost::resetRecords() first, or a result would depend on which tests ran earlier. The two that
 * use only their own message or plain path functions do without it. Some tests also reset at the
 * end, to show that changed state returns to its defaults.
 */
#include "platform/host/HostRecords.h"
#include "platform/host/znFile.h"
#include "platform/host/znFileExtension.h"
#include "platform/host/znFileIO.h"
#include "platform/host/znImportOptions.h"
#include "platform/host/znLog.h"
#include "platform/host/znMaterials.h"
#include "platform/host/znModuleBase.h"
#include "platform/host/znOSGWidget.h"
#include "platform/host/znOpenSGUtils.h"
#include "platform/host/znScenegraph.h"
#include "platform/osg/MaterialPool.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string data = PLMXML_TEST_DATA;

/// Answers every message with id 7 by setting "answer" to its own name, and counts what it sees.
class AnsweringModule : public znModuleBase {
public:
    explicit AnsweringModule(const char* name) : znModuleBase(name, "IGNORE", 7) {}
    bool receivedMessage(znMessage& message) override {
        // Counted before the id is looked at, so a message the module declines still shows up in
        // the count.
        ++seen;
        if (message.id() != 7) return false;
        // The true lets this answer replace an earlier module's; with false the first answer would
        // stand.
        message.set("answer", std::string(moduleName().toStdString()), true);
        return true;
    }
    int seen = 0;
};

TEST(HostMessages, ReceiversSeeTheMessageBeforeSendReturns) {
    znHost::resetRecords();
    AnsweringModule first("first");
    {
        AnsweringModule second("second");
        znMessage message(7, "filename", std::string("a.plmxml"));
        znModuleBase::sendMessage(message, false);
        EXPECT_EQ(first.seen, 1);
        EXPECT_EQ(second.seen, 1);
        // Modules hear in registration order, so the last receiver's answer stands.
        EXPECT_EQ(boost::any_cast<std::string>(message.get("answer")), "second");
        // any_cast throws boost::bad_any_cast unless the stored type is exactly the one asked for,
        // so attributes must be read back as the type they were set with.
        EXPECT_EQ(boost::any_cast<std::string>(message.get("filename")), "a.plmxml");
    }
    // By now second has been destroyed and must no longer be called; first is still alive and
    // hears this message but declines it, so no answer is set.
    znMessage other(0x8000);
    znModuleBase::sendMessage(other, false);
    EXPECT_EQ(first.seen, 2);
    EXPECT_TRUE(other.get("answer").empty());
    // Ids are kept in the order of sending, whether or not a module answered.
    EXPECT_EQ(znModuleBase::sentMessageIds(), (std::vector<std::uint64_t>{7, 0x8000}));
}

TEST(HostMessages, AttributesAnswerEmptyWhenMissingAndKeepUnlessReplaced) {
    znMessage message(0x20000);
    EXPECT_TRUE(message.get("node").empty());
    message.set("node", 1, false);
    message.set("node", 2, false);
    EXPECT_EQ(boost::any_cast<int>(message.get("node")), 1);
    message.set("node", 3, true);
    EXPECT_EQ(boost::any_cast<int>(message.get("node")), 3);
    EXPECT_EQ(message.id(), 0x20000u);
}

TEST(HostLog, KeepsPrintfLinesInOrderUntilReset) {
    znHost::resetRecords();
    znLog::error("Couldn't open '%s'!", "a b.plmxml");
    znLog::error("%d of %d", 1, 2);
    EXPECT_EQ(znLog::lines(), (std::vector<std::string>{"Couldn't open 'a b.plmxml'!", "1 of 2"}));
    znHost::resetRecords();
    EXPECT_TRUE(znLog::lines().empty());
}

TEST(HostLog, WritesControlCharactersAsEscapesAndKeepsPrintableUtf8) {
    struct Case {
        const char* text;
        const char* line;
    };
    // The two-byte form C2 9B decodes to U+009B and becomes an escape, while a lone 9B decodes to
    // nothing and becomes U+FFFD (EF BF BD). Each undecodable byte gets its own replacement: the
    // cut sequence E2 82 gives two, the surrogate ED A0 80 three.
    const Case cases[] = {
        // printable text, ASCII or not, stays as it is
        {"plain 'a b.plmxml' \\ \"q\"", "plain 'a b.plmxml' \\ \"q\""},
        {"R\u00e4der/wheel \u20ac \U0001F697.wrl", "R\u00e4der/wheel \u20ac \U0001F697.wrl"},
        // C0 controls, DEL and C1 controls (CSI among them) as escapes
        {"a\x1b[2Jb", "a\\u001b[2Jb"},
        {"line\nnext\rtab\t", "line\\nnext\\rtab\\t"},
        {"\x01\x7f", "\\u0001\\u007f"},
        {"\xC2\x9B[31m \xC2\x85", "\\u009b[31m \\u0085"},
        {"\xC2\xA0", "\xC2\xA0"},  // U+00A0 is printable
        // bytes that are not UTF-8: a lone 8-bit CSI, a cut sequence, an overlong form, a surrogate
        {"\x9b[2J", "\xEF\xBF\xBD[2J"},
        {"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Without a reset for each case the lines would pile up, and the comparison with a
        // one-line vector would fail from the second case on.
        znHost::resetRecords();
        znLog::error("Couldn't open '%s'!", c.text);
        EXPECT_EQ(znLog::lines(), std::vector<std::string>{"Couldn't open '" + std::string(c.line) + "'!"});
    }
}

TEST(HostScene, RootHoldsTheMaterialPoolAndResetGivesAFreshScene) {
    znHost::resetRecords();
    osg::NodePtr root = znScenegraph::getRoot();
    ASSERT_TRUE(root);
    EXPECT_EQ(znOpenSGUtils::getRoot(), root);
    osg::NodePtr pool = znMaterials::findMaterialPool(root, false, true, 0);
    ASSERT_TRUE(pool);
    // dcast gives null for a core of another type, so this checks what the node holds, not just
    // that a node was found.
    EXPECT_TRUE(osg::MaterialPoolPtr::dcast(pool->getCore()));
    EXPECT_EQ(pool->getParent(), root);
    // A bare node has no pool beneath it, and the lookup with these arguments must report that as
    // null.
    EXPECT_FALSE(znMaterials::findMaterialPool(osg::Node::create(), false, true, 0));

    // These three calls move each record off its initial value; otherwise the empty and zero
    // checks after the reset would prove nothing.
    znScenegraph::setSelectedRootNodes({znNodePtr(root)});
    znScenegraph::update(true);
    znOSGWidget::showAllMains(false);
    EXPECT_EQ(znScenegraph::getSelectedRootNodes().size(), 1u);
    EXPECT_EQ(znScenegraph::updateCalls(), 1);
    EXPECT_EQ(znOSGWidget::showAllMainsCalls(), 1);

    znHost::resetRecords();
    EXPECT_NE(znScenegraph::getRoot(), root);
    EXPECT_TRUE(znScenegraph::getSelectedRootNodes().empty());
    EXPECT_EQ(znScenegraph::updateCalls(), 0);
    EXPECT_EQ(znOSGWidget::showAllMainsCalls(), 0);
}

TEST(HostOptions, ReferencedFilesOptionIsOnUnlessSetPerImporter) {
    znHost::resetRecords();
    // Taken as a baseline, so the checks hold even if other options objects are alive already.
    const int live = znImportOptions::liveCount();
    {
        znImportOptions options("PLMXML", false, true);
        EXPECT_TRUE(options.getImportReferencedFiles());
        EXPECT_EQ(znImportOptions::liveCount(), live + 1);
        // Set after options was built: the getter must follow the current setting for its
        // importer, not a value copied at construction.
        znImportOptions::setImportReferencedFiles("PLMXML", false);
        EXPECT_FALSE(options.getImportReferencedFiles());
        // This temporary is destroyed at the end of the statement, so it does not disturb the live
        // count checked below.
        EXPECT_TRUE(znImportOptions("Other", false, true).getImportReferencedFiles());
    }
    EXPECT_EQ(znImportOptions::liveCount(), live);
    EXPECT_FALSE(znFileIO::getConvertToUberMaterials());
    znFileIO::setConvertToUberMaterials(true);
    EXPECT_TRUE(znFileIO::getConvertToUberMaterials());
    znHost::resetRecords();
    // The option was last set to false and the material flag to true, so both checks show the
    // reset restoring defaults.
    EXPECT_TRUE(znImportOptions("PLMXML", false, true).getImportReferencedFiles());
    EXPECT_FALSE(znFileIO::getConvertToUberMaterials());
}

TEST(HostRegistration, RecordsFileTypesAndFormats) {
    znHost::resetRecords();
    znFileIO::addImportFileType("plmxml", "PLM XML");
    exFileExtensionQt extensions;
    EXPECT_TRUE(extensions.addFormat("PLM XML", {".plmxml"}));
    // False means the format name was already known, yet the call still takes effect: .xml joins
    // .plmxml in the one entry checked below.
    EXPECT_FALSE(extensions.addFormat("PLM XML", {".xml"}));
    ASSERT_EQ(znFileIO::importFileTypes().size(), 1u);
    EXPECT_EQ(znFileIO::importFileTypes()[0], std::make_pair(std::string("plmxml"), std::string("PLM XML")));
    ASSERT_EQ(znFileExtension::formats().size(), 1u);
    EXPECT_EQ(znFileExtension::formats()[0].second, (std::set<std::string>{".plmxml", ".xml"}));
    // The literal is split because a hex escape takes in every hex digit that follows; unsplit,
    // the d and e of "der" would become part of \xA4.
    EXPECT_EQ(znFileIO::toUtf8std(QString::fromUtf8("R\xC3\xA4"
                                                    "der")),
              "R\xC3\xA4"
              "der");
}

TEST(HostFile, ExtensionsAndDirectoryParts) {
    struct Case {
        const char* path;
        bool plmxml;
        const char* directory;
    };
    // The extension is given without its dot, matches in any letter case and is only what follows
    // the last dot, so car.plmxml.bak does not match. The directory comes back without its
    // trailing separator, which may be a slash or a backslash; only the root keeps its own, and a
    // bare file name gives an empty string.
    const Case cases[] = {
        {"car.plmxml", true, ""},
        {"/data/car.PLMXML", true, "/data"},
        {"C:\\data\\car.PlmXml", true, "C:\\data"},
        {"/data.plmxml/car", false, "/data.plmxml"},  // the dot is in the directory part
        {"/data/car.plmxml.bak", false, "/data"},
        {"/data/carplmxml", false, "/data"},
        {"/car.plmxml", true, "/"},  // a file in the root directory
        {"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(znFile::hasExtension(c.path, "plmxml"), c.plmxml);
        EXPECT_EQ(znFile::getFilePath(c.path), c.directory);
    }
    EXPECT_TRUE(znFile::exists(data + "/boxes97.wrl", false, false));
    // A directory counts as existing too, not just a regular file.
    EXPECT_TRUE(znFile::exists(data, false, false));
    EXPECT_FALSE(znFile::exists(data + "/missing.wrl", false, false));
    EXPECT_FALSE(znFile::exists("", false, false));
}

}  // namespace

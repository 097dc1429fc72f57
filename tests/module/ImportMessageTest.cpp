/*
 * Sends import requests to the plug-in as a requester would and checks the answer, the scene, the
 * messages sent and the log. A request goes out through znModuleBase::sendMessage, and the
 * imported root comes back inside the same message under "node", so the message object has to
 * outlive the call and be read afterwards. One test follows successful imports; the other runs a
 * table of requests that must leave the scene unchanged. Both need the plug-in that the PluginTest
 * fixture starts before the test body runs.
 */
#include "tests/module/ModuleTestSupport.h"

#include "module/znPLMXMLModule.h"
#include "platform/host/HostRecords.h"
#include "platform/host/znFastGeometryLoader.h"
#include "platform/host/znImportOptions.h"
#include "platform/host/znLog.h"
#include "platform/host/znMessage.h"
#include "platform/host/znOSGWidget.h"
#include "platform/host/znScenegraph.h"

#include <QString>
#include <functional>
#include <stdexcept>
#include <typeinfo>

using namespace moduletest;

namespace {

constexpr std::uint64_t importRequest = 0x20000;
constexpr std::uint64_t sceneChanged = 0x8000;

using ImportMessageTest = PluginTest;

// The path is wrapped as a QString because the type held by the boost::any matters: the same path
// given as a std::string counts as a wrong type, as a case further down shows.
znMessage requestFor(const std::string& path) {
    return znMessage(importRequest, "filename", boost::any(QString::fromStdString(path)));
}

/// What a requester does: send the request, then read "node"; null when no module imported the file.
osg::NodePtr sendRequest(znMessage& request) {
    znModuleBase::sendMessage(request, false);
    osg::NodePtr node;
    znPLMXMLModule::getFromMessage(request, "node", node);
    return node;
}

}  // namespace

TEST_F(ImportMessageTest, RequestForPlmxmlFileAnswersTheRootUnderTheSceneRoot) {
    znMessage request = requestFor(dataPath("simple.plmxml"));
    const osg::NodePtr node = sendRequest(request);

    ASSERT_TRUE(node);
    EXPECT_EQ(nameOf(node), "simple.plmxml");
    EXPECT_EQ(node->getParent(), znScenegraph::getRoot());
    // One import has to cause exactly one volume invalidation, one scenegraph update and one scene
    // change message, however many nodes it adds.
    EXPECT_EQ(znScenegraph::getRoot()->getVolumeInvalidations(), 1u);
    EXPECT_EQ(znScenegraph::updateCalls(), 1);
    EXPECT_EQ(sentCount(sceneChanged), 1);
    EXPECT_EQ(znOSGWidget::showAllMainsCalls(), 0);
    EXPECT_TRUE(znLog::lines().empty());

    // Asked directly, the handler answers false even for a file it imported.
    znMessage again = requestFor(dataPath("empty.plmxml"));
    EXPECT_FALSE(module->receivedMessage(again));
    osg::NodePtr second;
    EXPECT_TRUE(znPLMXMLModule::getFromMessage(again, "node", second));
    EXPECT_EQ(second->getParent(), znScenegraph::getRoot());
}

TEST_F(ImportMessageTest, RequestsItCannotServeAreIgnored) {
    struct Case {
        const char* what;
        // A function rather than a finished message, so that each request is built inside the
        // loop, after the reset and the arrangement.
        std::function<znMessage()> message;
        // May be left empty; an empty std::function tests false and the loop skips it.
        std::function<void()> arrange;
        // Compared as a whole, so number, order and text of the lines all count; an empty list
        // demands silence.
        std::vector<std::string> log;
        std::string diagnostic;  // expected on standard error, followed by the host's backtrace
    };
    const std::string broken = dataPath("not-plmxml.plmxml");
    const Case cases[] = {
        {"another message id",
         [] { return znMessage(0x20001, "filename", boost::any(QString::fromStdString(dataPath("simple.plmxml")))); },
         {},
         {},
         ""},
        {"another extension", [] { return requestFor(dataPath("box.wrl")); }, {}, {}, ""},
        {"no filename", [] { return znMessage(importRequest); }, {}, {}, ""},
        {"filename of the wrong type",
         [] { return znMessage(importRequest, "filename", boost::any(dataPath("simple.plmxml"))); },
         {},
         {},
         std::string("getFromMessage : Attribute 'filename' has wrong type (is:'") + typeid(std::string).name() +
             "' != req:'" + typeid(QString).name() + "')!\n"},
        {"file that fails to import", [&] { return requestFor(broken); }, {}, {"Couldn't open '" + broken + "'!", "'" + broken + "': XML whose root is 'Assembly', not PLMXML"},
         ""},
        // an error is logged with the file and its text, as the dialog logs it
        {"error raised by the import",
         [] { return requestFor(dataPath("simple.plmxml")); },
         [] { znFastGeometryLoader::setLoadHook([](const std::string&) { throw std::runtime_error("disk gone"); }); },
         {"znPLMXMLModule::receivedMessage : Import of '" + dataPath("simple.plmxml") + "' failed: disk gone"},
         ""},
        {"error of no standard kind raised by the import",
         [] { return requestFor(dataPath("simple.plmxml")); },
         [] { znFastGeometryLoader::setLoadHook([](const std::string&) { throw 42; }); },
         {"znPLMXMLModule::receivedMessage : Import of '" + dataPath("simple.plmxml") +
          "' failed: An unknown exception occurred!"},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        znHost::resetRecords();
        // Runs after the reset and before the request is built, so a load hook that throws is in
        // place when the import starts.
        if (c.arrange) c.arrange();
        // The counts before the request serve as baselines: the checks below compare against them
        // and need neither an empty scene nor a backtrace counter at zero.
        const osg::UInt32 sceneChildren = znScenegraph::getRoot()->getNChildren();
        const int backtraces = znMessage::printBTCalls();
        znMessage request = c.message();

        ::testing::internal::CaptureStderr();
        // Standard error is captured around the send alone, so the text examined below stems from
        // this one request.
        const osg::NodePtr node = sendRequest(request);
        const std::string errors = ::testing::internal::GetCapturedStderr();

        EXPECT_FALSE(node);
        EXPECT_TRUE(request.get("node").empty());
        EXPECT_EQ(znScenegraph::getRoot()->getNChildren(), sceneChildren);
        EXPECT_EQ(sentCount(sceneChanged), 0);
        EXPECT_EQ(znScenegraph::updateCalls(), 0);
        EXPECT_EQ(znLog::lines(), c.log);
        // No import options may stay alive, even when an exception leaves the import half way.
        EXPECT_EQ(znImportOptions::liveCount(), 0);
        if (c.diagnostic.empty()) {
            // Only the type diagnostic is ruled out here; other output on standard error does not
            // fail the case.
            EXPECT_EQ(errors.find("getFromMessage"), std::string::npos) << errors;
            EXPECT_EQ(znMessage::printBTCalls(), backtraces);
        } else {
            // Searching backwards from position 0 can match only at the start, so this asks
            // whether the output begins with the diagnostic and leaves the backtrace after it
            // unchecked.
            EXPECT_EQ(errors.rfind(c.diagnostic, 0), 0u) << errors;
            EXPECT_EQ(znMessage::printBTCalls(), backtraces + 1);
        }
        // The handler gets the same request once more, directly. Log and counters were compared
        // before this call, so what it adds to them cannot disturb this case.
        EXPECT_FALSE(module->receivedMessage(request));
    }
}

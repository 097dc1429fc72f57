#include "tests/module/ModuleTestSupport.h"

#include "platform/host/znFastGeometryLoader.h"
#include "platform/host/znImportOptions.h"
#include "platform/host/znLog.h"
#include "platform/host/znOSGWidget.h"
#include "platform/host/znScenegraph.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <functional>
#include <stdexcept>

using namespace moduletest;

namespace {

constexpr std::uint64_t sceneChanged = 0x8000;

/// What the dialog showed when the driver found it.
struct DialogSeen {
    bool shown = false;
    QString title;
    QString directory;
    QStringList filters;
    QString unexpected;  // class of another modal window that had to be closed
};

/// Runs the module's interactive command while a timer, started before it, waits for the modal
/// file dialog, records what it shows and hands it to `act` (which accepts or rejects it).
DialogSeen runCommand(znModuleBase* module, const std::function<void(QFileDialog&)>& act) {
    DialogSeen seen;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog || seen.shown) {
            // A message box (a file the dialog did not find) would wait for ever.
            seen.unexpected = modal->metaObject()->className();
            modal->close();
            return;
        }
        seen.shown = true;
        seen.title = dialog->windowTitle();
        seen.directory = dialog->directory().absolutePath();
        seen.filters = dialog->nameFilters();
        act(*dialog);
    });
    timer.start();
    EXPECT_TRUE(QMetaObject::invokeMethod(module, "importPLMXML", Qt::DirectConnection));
    EXPECT_TRUE(seen.shown);
    EXPECT_TRUE(seen.unexpected.isEmpty()) << seen.unexpected.toStdString();
    return seen;
}

/// Picks `files` of the fixture directory, as a user typing the quoted names would, and accepts.
std::function<void(QFileDialog&)> choose(const QStringList& files) {
    return [files](QFileDialog& dialog) {
        dialog.setDirectory(QString::fromStdString(PLMXML_TEST_DATA));
        dialog.selectFile("\"" + files.join("\" \"") + "\"");
        static_cast<QDialog&>(dialog).accept();  // reaches the dialog's own, protected accept
    };
}

void cancel(QFileDialog& dialog) {
    static_cast<QDialog&>(dialog).reject();
}

/// Two root nodes under the scene root, both selected; imports go under the first.
std::vector<osg::NodePtr> selectTwoNodes() {
    const osg::NodePtr root = znScenegraph::getRoot();
    std::vector<osg::NodePtr> nodes;
    std::vector<znNodePtr> selection;
    for (const char* name : {"first", "second"}) {
        osg::NodePtr node = osg::Node::create();
        osg::setName(node, name);
        osg::beginEditCP(root);
        root->addChild(node);
        osg::endEditCP(root);
        nodes.push_back(node);
        selection.emplace_back(node);
    }
    znScenegraph::setSelectedRootNodes(selection);
    return nodes;
}

std::vector<std::string> childNames(const osg::NodePtr& node) {
    std::vector<std::string> names;
    for (osg::UInt32 i = 0; i < node->getNChildren(); ++i) names.push_back(nameOf(node->getChild(i)));
    return names;
}

class ImportCommandTest : public PluginTest {
protected:
    const QString dataDirectory = QString::fromStdString(PLMXML_TEST_DATA);
};

}  // namespace

TEST_F(ImportCommandTest, ImportsChosenFilesUnderTheFirstSelectedNodeAndSkipsOneThatFails) {
    const std::vector<osg::NodePtr> selected = selectTwoNodes();
    const DialogSeen seen = runCommand(module, choose({"simple.plmxml", "not-plmxml.plmxml", "plain.plmxml"}));

    EXPECT_EQ(seen.title, "Import PLM XML File");
    EXPECT_EQ(seen.filters, QStringList({"All Supported Files (*.plmxml *.xml)", "PLM XML (*.plmxml *.xml)"}));
    EXPECT_EQ(childNames(selected[0]), (std::vector<std::string>{"simple.plmxml", "plain.plmxml"}));
    EXPECT_EQ(selected[0]->getVolumeInvalidations(), 2u);
    EXPECT_EQ(selected[1]->getNChildren(), 0u);
    const std::string failed = QDir(dataDirectory).filePath("not-plmxml.plmxml").toStdString();
    EXPECT_EQ(znLog::lines(), (std::vector<std::string>{"Couldn't open '" + failed + "'!",
                                                        "'" + failed + "': XML whose root is 'Assembly', not PLMXML"}));
    EXPECT_EQ(znScenegraph::updateCalls(), 1);
    EXPECT_EQ(znOSGWidget::showAllMainsCalls(), 1);
    EXPECT_EQ(sentCount(sceneChanged), 1);

    // The next dialog starts where the files were chosen; cancelling it changes nothing.
    const DialogSeen next = runCommand(module, cancel);
    EXPECT_EQ(next.directory, dataDirectory);
    EXPECT_EQ(selected[0]->getNChildren(), 2u);
    EXPECT_EQ(znScenegraph::updateCalls(), 1);
    EXPECT_EQ(sentCount(sceneChanged), 1);
}

TEST_F(ImportCommandTest, ErrorWhileImportingOneFileIsLoggedAndTheOthersGoUnderTheSceneRoot) {
    const osg::NodePtr root = znScenegraph::getRoot();
    const osg::UInt32 before = root->getNChildren();
    znFastGeometryLoader::setLoadHook([](const std::string&) { throw std::runtime_error("disk gone"); });

    runCommand(module, choose({"empty.plmxml", "simple.plmxml", "plain.plmxml"}));

    ASSERT_EQ(root->getNChildren(), before + 2);
    EXPECT_EQ(nameOf(root->getChild(before)), "empty.plmxml");
    EXPECT_EQ(nameOf(root->getChild(before + 1)), "plain.plmxml");
    const std::string failed = QDir(dataDirectory).filePath("simple.plmxml").toStdString();
    EXPECT_EQ(znLog::lines(),
              std::vector<std::string>{"znPLMXMLModule::importPLMXML : Import of '" + failed + "' failed: disk gone"});
    EXPECT_EQ(znImportOptions::liveCount(), 0);
    EXPECT_EQ(znScenegraph::updateCalls(), 1);
    EXPECT_EQ(znOSGWidget::showAllMainsCalls(), 1);
    EXPECT_EQ(sentCount(sceneChanged), 1);
}

TEST_F(ImportCommandTest, CancelledDialogChangesNothing) {
    const osg::UInt32 before = znScenegraph::getRoot()->getNChildren();
    const DialogSeen seen = runCommand(module, cancel);

    EXPECT_EQ(seen.title, "Import PLM XML File");
    EXPECT_EQ(znScenegraph::getRoot()->getNChildren(), before);
    EXPECT_TRUE(znLog::lines().empty());
    EXPECT_EQ(znScenegraph::updateCalls(), 0);
    EXPECT_EQ(znOSGWidget::showAllMainsCalls(), 0);
    EXPECT_TRUE(znModuleBase::sentMessageIds().empty());
}

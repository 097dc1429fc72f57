/*
 * Runs the interactive import: the user picks files, each is imported on its own, and the
 * resulting nodes are hung under one parent in the scene. A file that fails is logged and skipped,
 * so the others still arrive. The scene refresh and the change message follow once, after the last
 * file.
 */
#include "module/znPLMXMLModule.h"

#include "platform/host/znFile.h"
#include "platform/host/znFileIO.h"
#include "platform/host/znLog.h"
#include "platform/host/znMessage.h"
#include "platform/host/znOSGWidget.h"
#include "platform/host/znScenegraph.h"

#include <QFileDialog>
#include <QStringList>
#include <exception>
#include <vector>

namespace {

/// The one place the user is asked: Qt's multi-file open dialog, starting in `directory`.
QStringList askForFiles(const QString& title, const QString& directory) {
    return QFileDialog::getOpenFileNames(nullptr, title, directory,
                                         "All Supported Files (*.plmxml *.xml);;PLM XML (*.plmxml *.xml)");
}

/// The first selected root node, or the scene root when nothing (or an empty handle) is selected.
osg::NodePtr chooseParent() {
    // The handle is tested as well as the list, because a selected entry may hold no node.
    const std::vector<znNodePtr> selection = znScenegraph::getSelectedRootNodes();
    if (!selection.empty() && selection.front().getNode()) return selection.front().getNode();
    return znScenegraph::getRoot();
}

}  // namespace

void znPLMXMLModule::importPLMXML() {
    const QStringList files = askForFiles(tr("Import PLM XML File"), importDirectory);
    if (files.isEmpty()) return;

    // Remembered before importing, so the next dialog starts in this folder even if every import
    // fails.
    importDirectory = QString::fromStdString(znFile::getFilePath(znFileIO::toUtf8std(files.front())));
    // Chosen once, so all files of one command share the same parent.
    const osg::NodePtr parent = chooseParent();

    for (const QString& file : files) {
        osg::NodePtr node = importChosenFile(znFileIO::toUtf8std(file));
        if (!node) continue;
        // OpenSG wants changes to a field container enclosed by beginEditCP and endEditCP; both
        // the new child and the volume invalidation fall inside.
        beginEditCP(parent);
        parent->addChild(node);
        parent->invalidateVolume();
        endEditCP(parent);
    }

    znScenegraph::update(true);
    znOSGWidget::showAllMains(false);
    znMessage notification(sceneChangedId);
    sendMessage(notification, false);
}

// Turns any exception into a log line and a null node, which the caller's loop takes as the sign
// to go on with the next file.
osg::NodePtr znPLMXMLModule::importChosenFile(const std::string& path) {
    try {
        return importFile(path.c_str());
    } catch (const std::exception& error) {
        znLog::error("znPLMXMLModule::importPLMXML : Import of '%s' failed: %s", path.c_str(), error.what());
    } catch (...) {
        znLog::error("znPLMXMLModule::importPLMXML : Import of '%s' failed: An unknown exception occurred!",
                     path.c_str());
    }
    return osg::NullFC;
}

#pragma once
#include "platform/osg/Node.h"
#include "tools/RunnerOptions.h"

#include <QObject>
#include <cstddef>
#include <string>
#include <vector>

namespace PlmxmlHost {

/// Sets the host's options as the command line gives them: "import referenced files" for the
/// PLM XML importer, the threads geometry is read with, the uber-material option and the "mb"
/// option text of the scene-file handler.
void applyHostOptions(const RunnerOptions& options);

/// Sends one import request for `path` as any part of the host would (message 0x20000 with the
/// path as a QString in "filename") and reads the answer from "node"; null when no module
/// imported the file.
osg::NodePtr requestImport(const std::string& path);

/// The registered module whose meta-object carries `className` (by class name, since a module
/// from another library has a meta-object of its own); null when none does.
QObject* findModule(const char* className);

/// What the file is when it is no PLM XML document to import, in a few words that begin with
/// it: "no such file", "a directory", "not named .plmxml or .xml", or what the document's load
/// says ("an empty file", "not XML: ...", "XML whose root is 'X', not PLMXML", "PLM XML that the
/// import refused: ..."); empty for a document that loads.
std::string whatFileIs(const std::string& path);

/// Why the import of `path` gave no node, in a few words: what the file is (whatFileIs), else
/// for a document that loads whether the host log holds more than `logStart` lines (the
/// import refused it and the log says why) or not (no module imported it).
std::string whyNotImported(const std::string& path, std::size_t logStart);

/// The geometry files that the subtree names but holds no geometry of because they do not
/// exist: distinct paths of ExtReference nodes without children whose file is not there.
std::size_t missingGeometryFiles(const osg::NodePtr& root);

/// Marks where the host's records stood when a command began, so the command's own share of
/// them (log lines, messages sent, geometry files read) can be told apart.
class HostRecordMark {
public:
    HostRecordMark();
    std::vector<std::string> logLines() const;
    std::size_t notifications() const;
    std::size_t geometryFilesRead() const;
    std::size_t geometryFilesFailed() const;

private:
    std::size_t logStart;
    std::size_t messageStart;
    std::size_t loadStart;
};

}  // namespace PlmxmlHost

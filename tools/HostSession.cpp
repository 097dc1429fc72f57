/*
 * Drives the host from outside: options are set through its static setters, an import is requested
 * by message, and a failed import is explained afterwards by looking at the file again and at
 * whether the host log grew. The log, the sent messages and the geometry loads are lists shared by
 * the whole process. A HostRecordMark therefore stores their sizes, and its queries look at the
 * entries past them, so it must be made before the work it measures.
 */
#include "tools/HostSession.h"

#include "platform/host/ExtReference.h"
#include "platform/host/znFastGeometryLoader.h"
#include "platform/host/znFile.h"
#include "platform/host/znFileIO.h"
#include "platform/host/znImportOptions.h"
#include "platform/host/znLog.h"
#include "platform/host/znMessage.h"
#include "platform/host/znModuleBase.h"
#include "platform/osg/SceneFileHandler.h"
#include "xml/cad/CADDocument.h"

#include <QMetaObject>
#include <QString>
#include <cstring>
#include <typeinfo>
#include <unordered_set>

#include <sys/stat.h>

namespace PlmxmlHost {

namespace {
constexpr std::uint64_t importRequestId = 0x20000;
constexpr std::uint64_t sceneChangedId = 0x8000;
}  // namespace

void applyHostOptions(const RunnerOptions& options) {
    znImportOptions::setImportReferencedFiles("PLMXML", options.importReferencedFiles);
    znImportOptions::setThreadCount(options.threads);
    znFileIO::setConvertToUberMaterials(options.uberMaterials);
    if (options.mbOptions) osg::SceneFileHandler::the().setOptions("mb", options.mbOptions->c_str());
}

osg::NodePtr requestImport(const std::string& path) {
    znMessage request(importRequestId, "filename", boost::any(QString::fromUtf8(path.data(), int(path.size()))));
    znModuleBase::sendMessage(request, false);
    // The answer comes back in the request itself, so a module has to put "node" there before
    // sendMessage returns.
    const boost::any answer = request.get("node");
    // The type is compared by name, as across library boundaries the identities may differ.
    if (answer.empty() || std::strcmp(answer.type().name(), typeid(osg::NodePtr).name()) != 0) return osg::NodePtr();
    // Equal type names do not guarantee that the cast accepts the value, so a refusal counts as no
    // answer instead of throwing at the caller.
    try {
        return boost::any_cast<osg::NodePtr>(answer);
    } catch (const boost::bad_any_cast&) {
        return osg::NodePtr();
    }
}

QObject* findModule(const char* className) {
    for (znModuleBase* module : znModuleBase::modules())
        if (module && std::strcmp(module->metaObject()->className(), className) == 0) return module;
    return nullptr;
}

std::string whatFileIs(const std::string& path) {
    if (!znFile::hasExtension(path, "plmxml") && !znFile::hasExtension(path, "xml")) {
        // Not read: such a file may be large, and no module reads it as a document.
        struct stat status;
        if (::stat(path.c_str(), &status) != 0) return "no such file";
        if (S_ISDIR(status.st_mode)) return "a directory";
        return "not named .plmxml or .xml";
    }
    Kelo::XML::CAD::CADDocument document;
    try {
        document.load(path);
    } catch (const Kelo::XML::CAD::CADLoadError& error) {
        return describeLoadError(error);
    }
    return std::string();
}

std::string whyNotImported(const std::string& path, std::size_t logStart) {
    const std::string what = whatFileIs(path);
    // The file's own state comes first, because the log is a useful hint once the document is
    // known to load.
    if (!what.empty()) return what;
    if (znLog::lines().size() <= logStart) return "PLM XML, but no module imported it";
    return "PLM XML that the import refused (the host log says why)";
}

std::size_t missingGeometryFiles(const osg::NodePtr& root) {
    std::unordered_set<std::string> paths;
    osg::visitSubtree(root, [&paths](const osg::Node& node) {
        const osg::ExtReferencePtr reference = osg::ExtReferencePtr::dcast(node.getCore());
        // A reference with children has its geometry, so it is passed over. The set makes a file
        // placed ten times count once.
        if (reference && node.getNChildren() == 0) paths.insert(reference->getFilePath());
    });
    std::size_t missing = 0;
    for (const std::string& path : paths)
        if (!znFile::exists(path, true, true)) ++missing;
    return missing;
}

HostRecordMark::HostRecordMark()
    : logStart(znLog::lines().size()),
      messageStart(znModuleBase::sentMessageIds().size()),
      loadStart(znFastGeometryLoader::loads().size()) {}

std::vector<std::string> HostRecordMark::logLines() const {
    const auto& lines = znLog::lines();
    // Relies on the log not having shrunk below logStart since the mark, or the range would be
    // invalid.
    return std::vector<std::string>(lines.begin() + long(logStart), lines.end());
}

std::size_t HostRecordMark::notifications() const {
    const auto& ids = znModuleBase::sentMessageIds();
    std::size_t count = 0;
    for (std::size_t i = messageStart; i < ids.size(); ++i)
        if (ids[i] == sceneChangedId) ++count;
    return count;
}

std::size_t HostRecordMark::geometryFilesRead() const {
    const auto& loads = znFastGeometryLoader::loads();
    std::size_t count = 0;
    for (std::size_t i = loadStart; i < loads.size(); ++i)
        if (loads[i].loaded) ++count;
    return count;
}

std::size_t HostRecordMark::geometryFilesFailed() const {
    // Loads since the mark less the successful ones: with 12 loads now, a mark at 5 and 4 loaded,
    // 3 failed.
    return znFastGeometryLoader::loads().size() - loadStart - geometryFilesRead();
}

}  // namespace PlmxmlHost

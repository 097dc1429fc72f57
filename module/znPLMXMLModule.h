#pragma once
#include "platform/host/znModuleBase.h"
#include "platform/osg/Node.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <string>

class exFileExtensionQt;
class znMessage;

/// The PLM XML importer as a host module: registers the "plmxml" file type and format, imports
/// files picked in its dialog under the selection (or the scene root), and answers import
/// requests (id 0x20000) naming a .plmxml file, or a .xml file whose root element is "PLMXML", with
/// the imported root in their "node" attribute.
class znPLMXMLModule : public znModuleBase {
    Q_OBJECT
public:
    /// The import request, attribute "filename" (a QString) asked, "node" (a NodePtr) answered.
    static constexpr std::uint64_t importRequestId = 0x20000;
    /// Sent after imported nodes were attached and the scene updated.
    static constexpr std::uint64_t sceneChangedId = 0x8000;

    znPLMXMLModule();
    ~znPLMXMLModule() override;

    /// Imports the file an import request names; every error is caught and logged. Answers false.
    bool receivedMessage(znMessage& message) override;

    /// Reads attribute `name` into `out` when it holds a T; a value of another type is reported
    /// on standard error with the host's backtrace. True when `out` was set.
    template <class T>
    static bool getFromMessage(const znMessage& message, const std::string& name, T& out);

    /// Reads one PLM XML file (UTF-8 path) into a detached subtree with its geometry loaded, its
    /// transforms converted to the host's kind and the path as its file info. Null when the file
    /// cannot be read ("Couldn't open '<path>'!" in the host log, then "'<path>': " and why) or
    /// `path` is null.
    osg::NodePtr importFile(const char* path);
    /// Hands every node below `node`, itself first, depth first, to the host's transform
    /// conversion; walks without recursion, so a deep tree cannot exhaust the stack.
    void convertTransforms(const osg::NodePtr& node);

private slots:
    /// The interactive import: asks for files and imports each under the first selected root
    /// node, or under the scene root when nothing is selected.
    void importPLMXML();

private:
    /// Imports one file chosen in the dialog; an error raised by the import is logged, not passed on.
    osg::NodePtr importChosenFile(const std::string& path);

    /// The directory the next import dialog opens in.
    QString importDirectory;
    /// The host's Qt-side format registry object carrying the "PLM XML" format.
    std::unique_ptr<exFileExtensionQt> fileExtension;
};

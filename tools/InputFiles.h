#pragma once
#include "platform/osg/Node.h"

#include <string>
#include <vector>

namespace PlmxmlHost {

/// What a file's name says it holds.
enum class InputKind { PlmXml, Jt, Vrml, Other };

/// By the name's extension, in any letter case: ".plmxml" and ".xml" are PLM XML, ".jt" is JT,
/// ".wrl" and ".vrml" are VRML.
InputKind inputKindOf(const std::string& path);

/// The JT version a file's header names ("Version 9.5 JT ..." gives "9.5"); "" when the first
/// 80 bytes name none or the file cannot be read.
std::string jtVersionOf(const std::string& path);

/// The schemaVersion of the PLMXML root element among the first 64 KiB of the file, with or
/// without a namespace prefix; "" for none.
std::string schemaVersionOf(const std::string& path);

/// The inputs that the arguments name, in order: a folder stands for the PLM XML and geometry
/// files directly in it (sorted by name, hidden ones left out); a folder without any stays as it
/// is, and so does every other argument, to be reported when it is read.
std::vector<std::string> expandInputs(const std::vector<std::string>& arguments);

/// The output in `folder` for each input: its file name with the extension replaced by
/// `extension` ("car.plmxml" gives "car.png"); where two inputs would give one name, those keep
/// their extension too ("car.jt.png").
std::vector<std::string> outputPathsFor(const std::vector<std::string>& inputs, const std::string& folder,
                                        const std::string& extension);

/// The PLM XML document to import for one input. A PLM XML file is its own document. A geometry
/// file alone is imported as the one representation of one part: a document naming it is written
/// into a private temporary folder beside a link to the file's folder, so the import reads the
/// file (and what it names beside itself) as files of the document's own folder; the scene and
/// the log lines are then given the file's own paths and name. The folder is removed with the
/// object.
class InputDocument {
public:
    explicit InputDocument(const std::string& input);
    ~InputDocument();
    InputDocument(const InputDocument&) = delete;
    InputDocument& operator=(const InputDocument&) = delete;

    /// The file to import; the input itself when it is no geometry file or no document could be
    /// made for it (the import then says why).
    const std::string& path() const { return document.empty() ? input : document; }
    /// For a geometry file alone: names the root after the file, gives it the input as file info
    /// and gives the file's references the input's path.
    void restore(const osg::NodePtr& root) const;
    /// The text (a log line, a path) with the temporary paths written as the input's.
    std::string restore(const std::string& line) const;

private:
    std::string input;
    std::string folder;    ///< the temporary folder; "" without one
    std::string inputFolder;  ///< the input's folder as given, with its '/'; "" for none
    std::string link;         ///< the link to that folder in the temporary one
    std::string document;  ///< the document naming the link
};

}  // namespace PlmxmlHost

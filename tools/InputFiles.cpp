/*
 * Decides what the command line's inputs are, names their outputs, reads versions from file heads
 * without a full parse, and makes a lone geometry file importable. For the last, InputDocument's
 * constructor builds a temporary folder holding a link and a small document, path() hands that
 * document to the import, and the two restore methods turn temporary paths back into the input's
 * afterwards. The object must outlive the import and the restoring, because its destructor removes
 * the folder. If a setup step fails, document stays empty, path() gives the input itself and
 * restore changes nothing.
 */
#include "tools/InputFiles.h"

#include "tools/view/HtmlPage.h"

#include "platform/host/ExtReference.h"
#include "platform/host/znNodeUtils.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>

namespace PlmxmlHost {

namespace {

std::string lowerExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder, so "a.b/car" has no extension, while
    // "x/car.JT" gives "jt".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

std::string fileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isFolder(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text cannot loop. The searched text must not be empty, as that is found everywhere.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::string leadingBytes(const std::string& path, std::size_t count) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(count, '\0');
    in.read(&bytes[0], std::streamsize(count));
    // Cuts the buffer to what was read; a file that is short or cannot be opened gives a shorter
    // or empty string, not padding.
    bytes.resize(std::size_t(in.gcount()));
    return bytes;
}

}  // namespace

InputKind inputKindOf(const std::string& path) {
    const std::string extension = lowerExtension(path);
    if (extension == "plmxml" || extension == "xml") return InputKind::PlmXml;
    if (extension == "jt") return InputKind::Jt;
    if (extension == "wrl" || extension == "vrml") return InputKind::Vrml;
    return InputKind::Other;
}

std::vector<std::string> expandInputs(const std::vector<std::string>& arguments) {
    std::vector<std::string> inputs;
    for (const std::string& argument : arguments) {
        std::vector<std::string> found;
        if (isFolder(argument)) {
            if (DIR* dir = ::opendir(argument.c_str())) {
                while (const dirent* entry = ::readdir(dir)) {
                    const std::string name = entry->d_name;
                    // The dot test also drops "." and "..", and judging by name first spares a
                    // stat for unrelated files.
                    if (name.empty() || name[0] == '.' || inputKindOf(name) == InputKind::Other) continue;
                    const std::string path = argument + (argument.back() == '/' ? "" : "/") + name;
                    if (!isFolder(path)) found.push_back(path);
                }
                ::closedir(dir);
            }
            // readdir promises no order, so sorting keeps runs over the same folder alike.
            std::sort(found.begin(), found.end());
        }
        // Covers plain arguments, folders without a usable file and folders that cannot be opened,
        // so no argument vanishes silently.
        if (found.empty()) found.push_back(argument);
        inputs.insert(inputs.end(), found.begin(), found.end());
    }
    return inputs;
}

std::vector<std::string> outputPathsFor(const std::vector<std::string>& inputs, const std::string& folder,
                                        const std::string& extension) {
    auto stem = [](const std::string& input) {
        const std::string name = fileNameOf(input);
        const std::size_t dot = name.find_last_of('.');
        // A name whose only dot is its first character is kept whole, or its stem would be empty.
        return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    };
    std::map<std::string, int> uses;
    // Stems are counted before a name is chosen, so both clashing inputs keep their extension:
    // "car.jt" and "car.plmxml" give "car.jt.png" and "car.plmxml.png".
    for (const std::string& input : inputs) ++uses[stem(input)];
    // The folder must not be empty, since back() needs a character.
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";
    std::vector<std::string> outputs;
    for (const std::string& input : inputs) {
        const std::string name = uses[stem(input)] > 1 ? fileNameOf(input) : stem(input);
        outputs.push_back(prefix + name + extension);
    }
    return outputs;
}

std::string jtVersionOf(const std::string& path) {
    const std::string header = leadingBytes(path, 80);
    const std::string prefix = "Version ";
    if (header.compare(0, prefix.size(), prefix) != 0) return std::string();
    std::size_t end = prefix.size();
    while (end < header.size() && (std::isdigit(static_cast<unsigned char>(header[end])) || header[end] == '.')) ++end;
    // For "Version 9.5 JT" the prefix is 8 characters and the scan stops at 11, leaving "9.5".
    return header.substr(prefix.size(), end - prefix.size());
}

std::string schemaVersionOf(const std::string& path) {
    const std::string head = leadingBytes(path, 1 << 16);
    for (std::size_t at = head.find("PLMXML"); at != std::string::npos; at = head.find("PLMXML", at + 6)) {
        // The root's start tag, with or without a namespace prefix.
        std::size_t open = at;
        while (open > 0 && (std::isalnum(static_cast<unsigned char>(head[open - 1])) || head[open - 1] == ':')) --open;
        // For "<plm:PLMXML" the match is at 5 and the walk back stops at 1, right after '<'. A
        // closing tag or a mention in text has another character there and is passed over.
        if (open == 0 || head[open - 1] != '<') continue;
        const std::size_t close = head.find('>', at);
        const std::string tag = head.substr(at, close == std::string::npos ? std::string::npos : close - at);
        const std::size_t name = tag.find("schemaVersion");
        if (name == std::string::npos) return std::string();
        // 13 is the length of "schemaVersion"; the value then ends at the same kind of quote that
        // opened it.
        std::size_t i = name + 13;
        while (i < tag.size() && (tag[i] == ' ' || tag[i] == '=' || tag[i] == '\t' || tag[i] == '\n')) ++i;
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) return std::string();
        const std::size_t end = tag.find(tag[i], i + 1);
        return end == std::string::npos ? std::string() : tag.substr(i + 1, end - i - 1);
    }
    return std::string();
}

InputDocument::InputDocument(const std::string& path) : input(path) {
    const InputKind kind = inputKindOf(input);
    if (kind != InputKind::Jt && kind != InputKind::Vrml) return;
    struct stat status {};
    if (::stat(input.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return;
    const std::size_t slash = input.find_last_of('/');
    inputFolder = slash == std::string::npos ? std::string() : input.substr(0, slash + 1);
    std::string target = inputFolder.empty() ? std::string(".") : inputFolder;
    // A relative link target would be resolved from the temporary folder, so the working directory
    // is put in front.
    if (target.front() != '/') {
        char* cwd = ::getcwd(nullptr, 0);
        if (!cwd) return;
        target = std::string(cwd) + "/" + target;
        std::free(cwd);
    }
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern = std::string(temporary && *temporary ? temporary : "/tmp") + "/plmxml-host-XXXXXX";
    // mkdtemp writes the name it chose over the X's, so pattern holds the real path afterwards.
    if (!::mkdtemp(&pattern[0])) return;
    folder = pattern;
    // A link to the file's folder, not to the file: what the file names beside itself (the JT
    // files of an assembly's partitions) is found there as well.
    link = folder + "/f";
    if (::symlink(target.c_str(), link.c_str()) != 0) {
        link.clear();
        return;
    }
    const std::string name = fileNameOf(input);
    const std::string stem = name.substr(0, name.find_last_of('.'));
    const std::string candidate = folder + "/" + name + ".plmxml";
    std::ofstream out(candidate, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<PLMXML>\n"
           "  <ProductDef id=\"pd\">\n"
           "    <InstanceGraph id=\"g\" rootRefs=\"#i\">\n"
           "      <Instance id=\"i\" partRef=\"#p\"/>\n"
           "      <Part id=\"p\" name=\""
        << htmlEscaped(stem.empty() ? name : stem)
        << "\">\n"
           "        <Representation id=\"r\" format=\""
        << (kind == InputKind::Jt ? "JT" : "WRL") << "\" location=\"f/" << htmlEscaped(name)
        << "\"/>\n"
           "      </Part>\n"
           "    </InstanceGraph>\n"
           "  </ProductDef>\n"
           "</PLMXML>\n";
    out.close();
    // The stream is tested after close, so a write that fails at the final flush also leaves
    // document empty.
    if (out) document = candidate;
}

InputDocument::~InputDocument() {
    // rmdir removes empty folders only, so the document and link go first. Unlinking the link
    // leaves the folder it points to untouched.
    if (!document.empty()) ::unlink(document.c_str());
    if (!link.empty()) ::unlink(link.c_str());
    if (!folder.empty()) ::rmdir(folder.c_str());
}

void InputDocument::restore(const osg::NodePtr& root) const {
    if (document.empty() || !root) return;
    znNodeUtils::setName(root, fileNameOf(input), false, osg::NodePtr());
    znNodeUtils::setFileInfo(root, input, nullptr);
    osg::visitSubtree(root, [this](osg::Node& node) {
        const osg::ExtReferencePtr reference = osg::ExtReferencePtr::dcast(node.getCore());
        if (!reference) return;
        const std::string path = restore(reference->getFilePath());
        osg::beginEditCP(reference);
        reference->setFilePath(path);
        osg::endEditCP(reference);
    });
}

std::string InputDocument::restore(const std::string& line) const {
    if (document.empty()) return line;
    std::string restored = line;
    replaceAll(restored, document, input);
    // With the input "parts/car.jt", a path ending in "/f/car.jt" in the temporary folder becomes
    // "parts/car.jt".
    replaceAll(restored, link + "/", inputFolder);
    return restored;
}

}  // namespace PlmxmlHost

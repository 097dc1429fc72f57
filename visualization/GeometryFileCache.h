#pragma once
#include "platform/osg/Node.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>

namespace Kelo {
namespace Visualization {

/// The geometry files of one import, each known by the file itself rather than by the way a
/// location spells it: "tri.wrl", "./tri.wrl" and a link to it are one file, read once. A file
/// that could not be loaded keeps its record too, so it is not tried again.
class GeometryFileCache {
public:
    /// What the import knows of one geometry file.
    struct File {
        std::string path;                ///< the spelling the file was first met with
        osg::RefPtr<osg::NodePtr> node;  ///< its ExtReference node with the loaded subtree; null when not loaded
        std::uint64_t copyBytes = 0;     ///< what one more copy of the loaded subtree costs
        int error = 0;                   ///< errno of a path that names no file (0 when it names one)
        bool tried = false;              ///< the import has decided whether the file loads
    };

    /// The record of the file that `path` names. A spelling met before finds its record at once;
    /// a new spelling is looked up by device and inode, and a file met for the first time gets a
    /// new untried record, its `error` set when the path names no file that exists.
    File& fileFor(const std::string& path);
    std::size_t size() const { return files.size(); }
    bool empty() const { return files.empty(); }
    /// Lets go of every record, the counted references to loaded nodes first, one at a time.
    void clear();

    /// `path` with the "." components and the repeated separators of its directory part taken
    /// out; the last component stays as written, so the text names the same file as `path`.
    static void normalisePath(const std::string& path, std::string& out);

private:
    struct Identity {
        std::uint64_t device;
        std::uint64_t inode;
        bool operator==(const Identity& other) const { return device == other.device && inode == other.inode; }
    };
    struct IdentityHash {
        std::size_t operator()(const Identity& id) const {
            return std::hash<std::uint64_t>()(id.inode * 31 + id.device);
        }
    };

    std::deque<File> files;
    std::unordered_map<std::string, File*> bySpelling;
    std::unordered_map<Identity, File*, IdentityHash> byIdentity;
    /// The normalised spelling of the path being looked up; its room is used again.
    std::string spelling;
};

}  // namespace Visualization
}  // namespace Kelo

#pragma once
#include "platform/jt/JtError.h"
#include "platform/jt/JtModel.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace jt {

/// Bounds of one read; a file that needs more is refused.
struct ReadOptions {
    bool readPartitions = true;  ///< follow partition nodes into the files they name
    std::size_t maxFileBytes = std::size_t(1) << 30;
    int maxDepth = 128;                           ///< nesting of scene graph nodes, over all files
    int maxFileDepth = 16;                        ///< nesting of files named by partitions
    std::size_t maxFiles = 4096;                  ///< distinct files read
    std::size_t maxNodes = std::size_t(1) << 20;  ///< nodes of the result
    std::size_t maxTriangles = 20000000;          ///< and as many vertices, over all shapes read, as for VRML
    std::uint64_t maxMeshBytes = UINT64_MAX;      ///< bytes of the meshes read: the caller's geometry budget
    std::uint64_t maxInflatedBytes = std::uint64_t(4) << 30;  ///< inflated segment bytes, over all files read
};

/// Gives the bytes of the file at `path` (a folder of an earlier file joined with a partition's
/// relative name); false with `why` set when it cannot be read.
using FileSource = std::function<bool(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& why)>;

/// Which file a path names: the device and inode of a file on disk, so that one file reached by
/// several spellings (`./P.jt`, `d/P.jt` through a link to its folder) is read once.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator<(const FileIdentity& other) const {
        return device != other.device ? device < other.device : inode < other.inode;
    }
};

/// Tells the identity of the file at `path`; false when it cannot tell (the path is the key then).
using FileIdentifier = std::function<bool(const std::string& path, FileIdentity& identity)>;

struct ReadResult {
    bool ok = false;
    std::string error;               ///< why the file was refused: `failure`'s message
    ReadError failure;               ///< the kind of fault and its numbers; kind None when ok
    std::string version;             ///< "8.0", "9.5" ... when the header was read
    std::vector<std::string> notes;  ///< what was left out of a file that was read, a line each
    Model model;
};

/// Reads a JT 8.x, 9.x or 10.x file from `bytes`: the logical scene graph, the finest level of
/// detail of every tri-strip and polyline shape, materials, transforms, names, and the
/// measurement units (converted to millimetres); a switch node shows its selected child only.
/// Partition nodes naming other files are followed through `source`, relative to `folder`, when
/// a source is given and the options allow it; a file a partition names that is missing or
/// refused leaves that branch out, with a note. Any other fault gives ok false and an empty model.
ReadResult readBytes(const std::uint8_t* bytes, std::size_t size, const ReadOptions& options = ReadOptions(),
                     const FileSource& source = FileSource(), const std::string& folder = std::string(),
                     const FileIdentifier& identify = FileIdentifier());

/// Reads the JT file at `path` from disk, with the files its partitions name.
ReadResult readFile(const std::string& path, const ReadOptions& options = ReadOptions());

/// Millimetres per unit of a JT measurement units text ("Inches", "Millimeters" ...); 0 when
/// the text is not known.
double millimetresPer(const std::string& units);

}  // namespace jt

#pragma once
#include "platform/osg/MaterialPool.h"
#include "platform/osg/Node.h"
#include "platform/paths/LocationPolicy.h"
#include "visualization/CADProductStructure.h"
#include "visualization/PlacementWalk.h"
#include "xml/cad/CADDocument.h"

class znFastGeometryLoader;

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Kelo {
namespace Visualization {

class PLMXMLSceneBuilder;

/// Builds the scene of one PLM XML file: a walk over the document decides what is placed where
/// (PlacementWalk) and the scene builder makes the nodes and entries from it (PLMXMLSceneBuilder);
/// afterwards the geometry of each entry that names a loadable file ("WRL", "OSB", "JT") is
/// loaded, each file read once per import and copied for further uses.
class PLMXMLProductStructure : public CADProductStructure {
public:
    /// Instances nested deeper than this below the top of an instance graph are left out of the
    /// scene; the first one left out is named in a host log line.
    static constexpr unsigned int maxNestingDepth = PlacementWalk::maxNestingDepth;

    PLMXMLProductStructure();
    ~PLMXMLProductStructure() override;

    /// Creates the root node and the root entry for the first product definition and walks every
    /// instance graph below it. Runs once, after a successful load.
    osg::NodePtr build() override;
    /// Stores the path and reads the document; false when the document could not be read, and
    /// getLoadError() then says why.
    bool load(const std::string& path) override;
    /// Why the last load answered false.
    const XML::CAD::CADLoadError& getLoadError() const { return loadError; }
    /// Loads the file of an entry marked GeometryNotLoaded (or copies an earlier load of it) and
    /// inserts it as the entry node's first child; an entry with nothing to load becomes Loaded.
    void loadEntryGeometry(StructureEntry* entry) override;

    /// The text after the last '\' or '/', extension kept; the whole text without a separator.
    static std::string fileNamePart(const std::string& path);

protected:
    /// What one import places past this many is left out of the scene, and the first thing left
    /// out is named in a host log line. Instances, occurrences, representations (each compound
    /// one expanded too) and data-set files count together: a small file whose parts place the
    /// same sub-assembly twice at every level, down to a part with many representations or a
    /// data set with many files, would otherwise ask for more nodes than memory holds. An import
    /// takes up to about 2 KB per placement, so the bound keeps it near 2 GB, while the largest
    /// real assemblies place a few hundred thousand.
    static constexpr unsigned int maxPlacedInstances = 1000000;
    /// The bound that the walk applies; maxPlacedInstances unless a derived class lowers it.
    unsigned int placedInstanceLimit = maxPlacedInstances;
    /// Geometry is loaded into the scene, read or copied, up to this many bytes per import;
    /// then loading stops and one host log line says where. The host's loader bounds each file
    /// (20 million triangles), not their number, nor the copies of a file with many nodes; no
    /// real assembly comes near this bound (about 150 million triangles read).
    static constexpr std::uint64_t maxLoadedGeometryBytes = std::uint64_t(4) << 30;
    /// The budget that loading applies; maxLoadedGeometryBytes unless a derived class lowers it.
    std::uint64_t loadedGeometryLimit = maxLoadedGeometryBytes;

private:
    friend class PLMXMLSceneBuilder;

    /// The ExtReference node for a geometry file, with the loaded subtree below it when the file
    /// was read; a copy sharing materials when the file was loaded before; null for no location
    /// and for one that the location policy refuses (named in a host log line once).
    osg::NodePtr loadGeometryFile(const std::string& location);
    /// Reads one file through the host loader with the "mb" option text set to millimetres,
    /// restoring the text and the host's list of loaded geometries whatever happens.
    osg::NodePtr loadWithHostLoader(const std::string& path);
    /// Marks the entry GeometryNotLoaded and, when the host's loader reads ahead, tells it the
    /// path its load will read: the walk makes the entries in the order the loads meet them.
    void markForLoading(StructureEntry* entry);
    /// The host loader of this import, made at its first use.
    znFastGeometryLoader& hostLoader();
    /// What a location text comes to: the location policy's verdict, the path it names (joined to
    /// the document's folder when relative), and whether its refusal has been logged.
    struct LocationVerdict {
        Paths::LocationClass where;
        std::string path;
        bool refusalLogged = false;
    };
    /// The verdict on `location`, worked out at its first use: the placements of a part meet the
    /// same few locations again and again.
    LocationVerdict& verdictOn(const std::string& location);
    /// The directory part of filePath ("" without one), worked out at its first use.
    const std::string& directoryOfFile() const;
    /// The location policy for the folder of the PLM XML file, taken as an absolute path: a file
    /// read outside its tree is named in a host log line, a location that is not a local file is
    /// refused. Made at its first use.
    const Paths::LocationPolicy& locationPolicy();
    /// The import's record of the file that a resolved path names, whatever its spelling.
    GeometryFileCache::File& findLoadedGeometry(const std::string& path);
    /// Keeps the file's ExtReference node with its loaded subtree for copies, and what a copy costs.
    void rememberLoadedGeometry(GeometryFileCache::File& file, const osg::NodePtr& node, std::uint64_t copyBytes);
    /// An ExtReference node recording the path, without children.
    static osg::NodePtr makeFileReference(const std::string& path);
    /// Counts `bytes` of geometry against the import's budget and answers true while they fit;
    /// the first time they do not, one host log line names the file, and nothing loads after it.
    bool withinGeometryBudget(std::uint64_t bytes, const std::string& path);

    XML::CAD::CADDocument document;
    XML::CAD::CADLoadError loadError{XML::CAD::CADLoadError::Kind::OutOfMemory};

    /// The scene's material pool node, looked up once at the first geometry load of the import.
    osg::MaterialPoolPtr materialPool;
    bool materialPoolSearched = false;
    /// The directory part of filePath, worked out at the first relative geometry path.
    mutable std::string fileDirectory;
    mutable bool fileDirectoryKnown = false;
    /// locationPolicy(), once made.
    std::optional<Paths::LocationPolicy> folderPolicy;
    /// verdictOn(), by location text.
    std::unordered_map<std::string, LocationVerdict> locationVerdicts;
    /// hostLoader(), once made.
    std::unique_ptr<znFastGeometryLoader> loader;
    /// Whether the walk tells the loader the files it names (referenced files imported, and the
    /// host reads with more than one thread).
    bool readsAhead = false;

    /// The decoded location of the data-set file being loaded.
    std::string dataSetLocation;

    /// Bytes of geometry loaded so far by this import, and whether its budget stopped loading.
    std::uint64_t loadedGeometryBytes = 0;
    bool geometryBudgetReached = false;
};

}  // namespace Visualization
}  // namespace Kelo

#pragma once
#include "platform/osg/Matrix.h"
#include "platform/osg/Material.h"
#include "platform/osg/MaterialPool.h"
#include "platform/osg/Node.h"
#include "platform/osg/Transform.h"
#include "platform/paths/LocationPolicy.h"
#include "visualization/CADProductStructure.h"
#include "visualization/TransformCoreCache.h"
#include "xml/cad/CADDocument.h"

class znFastGeometryLoader;

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace Kelo {
namespace XML {
namespace CAD {
class CADInstanceGraph;
class CADInstance;
class CADOccurrence;
class CADPart;
class CADRepresentation;
class CADTransform;
class CADMaterial;
class CADProductDef;
class CADProductView;
class CADRevision;
class CADExternalFile;
}  // namespace CAD
}  // namespace XML

namespace Visualization {

struct PLMXMLWalk;

/// Builds the scene of one PLM XML file: the root named after the file, a node per instance
/// graph, transform, material, part and representation nodes for the instance walk, one entry per
/// part and per assembly representation, and afterwards the geometry of each entry that names a
/// loadable file ("WRL", "OSB", "JT"), each file read once per import and copied for further uses.
/// A document whose instance graphs name no roots is built from its product view's occurrences in
/// the same shape (else from the instances that no part places), with the rendering files of the
/// revisions' data sets as geometry where a part has no representations.
class PLMXMLProductStructure : public CADProductStructure {
public:
    /// Instances nested deeper than this below the top of an instance graph are left out of the
    /// scene; the first one left out is named in a host log line.
    static constexpr unsigned int maxNestingDepth = 1000;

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
    /// Applies a transform element to `matrix` (translations in millimetres: metres times 1000);
    /// a null transform, an unknown kind or a wrong count of values leaves the matrix as it came.
    static void fillMatrix(const XML::CAD::CADTransform* transform, osg::Matrix& matrix);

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
    /// Appended to the naming context to name a representation node.
    static constexpr char geometrySuffix[] = "-geom";
    /// The walk of build(), which makes the root and everything below it.
    osg::NodePtr buildScene();
    void addInstanceGraph(const osg::NodePtr& parent, XML::CAD::CADInstanceGraph* graph, StructureEntry* entry);
    /// Walks a top-level instance and everything below it, depth first, without recursion.
    void addInstance(const osg::NodePtr& parent, XML::CAD::CADInstance* instance, StructureEntry* entry);
    /// Places one instance: its transform node (an occurrence on the instance's path overrides
    /// transform and material), its material node, then its part. An instance already on the
    /// current path, nested past maxNestingDepth or placed past placedInstanceLimit is skipped.
    void enterInstance(const osg::NodePtr& parent, XML::CAD::CADInstance* instance, StructureEntry* entry);
    /// Leaves the instance entered last: off the path, the enclosing material in force again.
    void leaveInstance(const osg::NodePtr& enclosingMaterialNode);
    /// True when the instance is on the current path.
    bool isOnPath(const XML::CAD::CADInstance* instance) const;
    /// Whether the instance or occurrence `id` (its kind written both ways, as in "Occurrence" and
    /// "occurrence") may be placed at nesting depth `depth`: one nested past maxNestingDepth, or
    /// placed past placedInstanceLimit, is left out, each limit reported once per walk. Counts the
    /// placement.
    bool mayPlace(const char* title, const char* kind, const std::string& id, std::size_t depth);
    /// Counts one placement of the `kind` `id` and answers true while the import's placements stay
    /// within placedInstanceLimit; the first one past it is named in one host log line, and every
    /// one after it is refused too.
    bool withinPlacementBound(const char* kind, const std::string& id);
    /// The first occurrence naming the current instance path (the last step is the instance's
    /// own): the active view's before the instance's product definition's; null when none does.
    XML::CAD::CADOccurrence* findMatchingOccurrence(const XML::CAD::CADInstance& instance) const;
    /// The Transform core in transformCache shared by every instance whose transform reference is
    /// this text, made at the text's first use.
    const osg::TransformPtr& sharedTransformCore(const std::string& reference);
    /// Adds a material node (never a parent) beside the part node and makes it the current one.
    void addMaterialNode(const osg::NodePtr& parent, XML::CAD::CADInstance* instance,
                         XML::CAD::CADOccurrence* occurrence);
    static void fillMaterial(const XML::CAD::CADMaterial* material, const osg::SimpleMaterialPtr& simpleMaterial);
    /// Makes the part's entry and node and places its representations; its instances are left
    /// to the walk (a PartVisit on openParts).
    void addPart(const osg::NodePtr& parent, XML::CAD::CADPart* part, StructureEntry* entry);
    /// Expands compound representations without recursion (one already being expanded on the
    /// way down is skipped) and places every plain member, each expansion and each member
    /// counted against the bound on placements.
    void addRepresentation(const osg::NodePtr& parent, XML::CAD::CADRepresentation* representation,
                           StructureEntry* partEntry, XML::CAD::CADPart* part);
    /// Makes the representation's transform node, then hands it to the step for the part's type.
    void placeRepresentation(const osg::NodePtr& parent, XML::CAD::CADRepresentation* representation,
                             StructureEntry* partEntry, XML::CAD::CADPart* part);
    void addRepresentationEntry(const osg::NodePtr& parent, XML::CAD::CADRepresentation* representation,
                                StructureEntry* partEntry, const XML::CAD::CADPart* part);
    /// The part entry stands for the first representation of a solid part; further ones get no leaf step.
    void addSolidRepresentation(const osg::NodePtr& parent, XML::CAD::CADRepresentation* representation,
                                StructureEntry* partEntry, const XML::CAD::CADPart* part);
    /// A copy of the current material node to hold an entry's geometry; null without one.
    osg::NodePtr copyCurrentMaterialNode() const;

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
    /// The directory of the PLM XML file followed by `location`, written into `path`, whose room
    /// is used again.
    void resolvePathInto(const std::string& location, std::string& path) const;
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
    /// What the walk keeps while build() runs; null at any other time.
    PLMXMLWalk* walk = nullptr;
    /// Transform core per transform reference text ("#" included), shared by every instance node
    /// that names the same text.
    TransformCoreCache transformCache;
    /// The ids of the instances from the top-level instance down to the one being walked.
    std::vector<std::string> instancePath;
    /// Naming context for part and representation nodes.
    std::string currentName;
    /// Material node of the nearest enclosing instance with a material; null when none.
    osg::NodePtr currentMaterialNode;

    /// The scene's material pool node, looked up once at the first geometry load of the import.
    osg::MaterialPoolPtr materialPool;
    bool materialPoolSearched = false;
    /// The directory part of filePath, worked out at the first relative geometry path.
    mutable std::string fileDirectory;
    mutable bool fileDirectoryKnown = false;
    /// The resolved path of the relative location that loadGeometryFile works on.
    std::string resolvedPath;
    /// locationPolicy(), once made.
    std::optional<Paths::LocationPolicy> folderPolicy;
    /// The locations refused so far, each named in the log once.
    std::unordered_set<std::string> refusedLocations;
    /// hostLoader(), once made.
    std::unique_ptr<znFastGeometryLoader> loader;
    /// Whether the walk tells the loader the files it names (referenced files imported, and the
    /// host reads with more than one thread), and the text it resolves their paths in.
    bool readsAhead = false;
    std::string announcedPath;

    // A document that names no instance graph roots: its structure comes from a product view,
    // else from the instances that no part places; parts without representations of their own
    // show the rendering files of their revisions' data sets.

    /// Builds below the root from the product view, else from the unplaced instances of each
    /// instance graph, else from the instances and parts below the document's root element.
    void buildWithoutNamedRoots(const osg::NodePtr& root, XML::CAD::CADProductDef* productDef);
    /// Walks one instance graph node whose top-level instances are `roots`, as the instance walk does.
    void addInstanceGraphRoots(const osg::NodePtr& parent, const std::vector<XML::CAD::CADInstance*>& roots,
                               StructureEntry* entry);

    struct ViewOccurrences;
    /// Walks the occurrence tree of `view` below a new node like an instance graph's, each root
    /// occurrence and everything below it; false (and nothing added) when no root occurrence is found.
    bool addProductView(const osg::NodePtr& parent, const XML::CAD::CADProductView& view, StructureEntry*& entry,
                        XML::CAD::CADBase* rootElement);
    /// Places one occurrence as an instance is placed: transform node, material node, then its
    /// part node and entry with representations, its child occurrences left to the walk. An
    /// occurrence already on the current path, nested too deep or placed past the bound is skipped.
    void enterOccurrence(const ViewOccurrences& occurrences, const osg::NodePtr& parent,
                         XML::CAD::CADOccurrence* occurrence, StructureEntry* entry, const osg::Matrix& above);
    bool isOccurrenceOnPath(const XML::CAD::CADOccurrence* occurrence) const;
    /// The name users know an occurrence by: its revision's, its part's, its instance's, else its id.
    std::string occurrenceLabel(const XML::CAD::CADOccurrence& occurrence, const XML::CAD::CADInstance* instance,
                                const XML::CAD::CADPart* part) const;
    /// The loadable member files of the revision's rendering data sets, in order, as one list per
    /// data set; resolved once per revision, each data set's members once per walk.
    const std::vector<const std::vector<XML::CAD::CADExternalFile*>*>& renderingFilesOf(
        const XML::CAD::CADRevision* revision);
    /// Gives each rendering file of the revision a representation node (named after the naming
    /// context) and an entry below the part entry.
    void addDataSetGeometry(const osg::NodePtr& parent, const XML::CAD::CADRevision* revision,
                            StructureEntry* partEntry);

    /// The decoded location of the data-set file being loaded.
    std::string dataSetLocation;

    /// Bytes of geometry loaded so far by this import, and whether its budget stopped loading.
    std::uint64_t loadedGeometryBytes = 0;
    bool geometryBudgetReached = false;
};

}  // namespace Visualization
}  // namespace Kelo

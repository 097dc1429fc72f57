#pragma once
#include "platform/osg/Matrix.h"
#include "visualization/Placement.h"
#include "xml/cad/CADOccurrenceIndex.h"

#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Kelo {
namespace XML {
namespace CAD {
class CADDataSet;
class CADDocument;
class CADExternalFile;
class CADInstance;
class CADOccurrence;
class CADPart;
class CADProductDef;
class CADProductView;
class CADRepresentation;
class CADRevision;
class CADTransform;
}  // namespace CAD
}  // namespace XML

namespace Visualization {

/// What a walk needs besides the document: the file it came from (for its log lines) and how
/// many placements one import may make.
struct PlacementWalkSettings {
    std::string filePath;
    unsigned int placementLimit = 1000000;
};

/// Decides what one document places where, and hands it to a sink as events: the instance graph
/// roots with their occurrence overrides; in a document that names no roots, its product view's
/// occurrence tree, else the instances that no part places. A function of the document alone.
class PlacementWalk {
public:
    /// Placements nested deeper than this are left out with everything below them; the first
    /// one left out is named in a host log line.
    static constexpr unsigned int maxNestingDepth = 1000;

    PlacementWalk(const XML::CAD::CADDocument& document, const PlacementWalkSettings& settings, PlacementSink& sink);
    PlacementWalk(const PlacementWalk&) = delete;
    PlacementWalk& operator=(const PlacementWalk&) = delete;

    /// Walks the whole document once.
    void run();

    /// Applies a transform element to `matrix` (translations in millimetres: metres times 1000);
    /// a null transform, an unknown kind or a wrong count of values leaves the matrix as it came.
    static void fillMatrix(const XML::CAD::CADTransform* transform, osg::Matrix& matrix);

private:
    /// One step of the instance path: the instance, the key of the path down to it, and the
    /// part it places with the position of the next of the part's instances to walk. Its name is
    /// the naming context of what the part places.
    struct InstanceStep {
        const XML::CAD::CADInstance* instance;
        XML::CAD::CADOccurrenceIndex::PathKey key;
        XML::CAD::CADPart* part;
        std::size_t nextInstance;
        std::string name;
    };
    /// The instance path, pushed and popped one step at a time; the ids of its instances are
    /// kept for the occurrence lookups, which compare paths by them.
    class InstancePath {
    public:
        bool empty() const { return steps.empty(); }
        std::size_t size() const { return steps.size(); }
        InstanceStep& back() { return steps.back(); }
        const InstanceStep& back() const { return steps.back(); }
        const std::vector<std::string>& ids() const { return instanceIds; }
        bool contains(const XML::CAD::CADInstance* instance) const;
        void push(InstanceStep step);
        void pop();

    private:
        std::vector<InstanceStep> steps;
        std::vector<std::string> instanceIds;
    };

    struct ViewOccurrences;
    /// One occurrence of the path from a root occurrence down, its child occurrences still to walk.
    struct OccurrenceStep {
        const XML::CAD::CADOccurrence* occurrence;
        std::string label;
        osg::Matrix absolute;  ///< where the occurrence lies in the view, parents' transforms applied
        std::vector<XML::CAD::CADOccurrence*> children;
        std::size_t nextChild;
    };

    /// The document names no instance graph roots: its product view, else each instance graph's
    /// unplaced instances, else those below the document's root element.
    void walkWithoutNamedRoots(XML::CAD::CADProductDef* productDef);
    /// One group of top-level instances, each walked depth first without recursion.
    void walkInstances(const std::vector<XML::CAD::CADInstance*>& roots);
    /// Enters one instance: an instance already on the path, nested too deep or past the bound
    /// is left out (false).
    bool enterInstance(XML::CAD::CADInstance* instance, const std::string& context);
    /// The first occurrence naming the current instance path: the active view's before the
    /// instance's product definition's; null when none does.
    XML::CAD::CADOccurrence* findMatchingOccurrence(const XML::CAD::CADInstance& instance) const;

    /// The occurrence tree of `view` as one group; false (and nothing placed) without a root occurrence.
    bool walkProductView(const XML::CAD::CADProductView& view, XML::CAD::CADBase* rootElement,
                         bool rootEntryMade);
    void enterOccurrence(const ViewOccurrences& occurrences, XML::CAD::CADOccurrence* occurrence,
                         const osg::Matrix& above);
    bool isOccurrenceOnPath(const XML::CAD::CADOccurrence* occurrence) const;
    /// The name users know an occurrence by: its revision's, its part's, its instance's, else its id.
    std::string occurrenceLabel(const XML::CAD::CADOccurrence& occurrence, const XML::CAD::CADInstance* instance,
                                const XML::CAD::CADPart* part) const;

    /// Places the part's representations, compound ones expanded, with `context` as the naming
    /// context; true when one resolved.
    bool placeRepresentations(XML::CAD::CADPart& part, const std::string& context);
    /// One representation reference: a plain one placed, a compound one's members in order
    /// (nested ones expanded in turn, one already being expanded skipped).
    void placeRepresentation(XML::CAD::CADRepresentation* representation, XML::CAD::CADPart& part);
    void placeLeaf(XML::CAD::CADRepresentation* representation, XML::CAD::CADPart& part);
    /// Places the rendering files of the revision, each named after `context`.
    void placeDataSetGeometry(const XML::CAD::CADRevision* revision, const std::string& context);
    using FileLists = std::vector<const std::vector<XML::CAD::CADExternalFile*>*>;
    /// The loadable member files of the revision's rendering data sets, in order, as one list per
    /// data set; resolved once per revision, each data set's members once per walk.
    const FileLists& renderingFilesOf(const XML::CAD::CADRevision* revision);

    /// The element a reference names, looked up by `find`; a reference that names nothing in this
    /// document (one into another file aside) is named in one host log line, with what is done
    /// instead (`instead`), once per kind and id.
    template <class Element, class Find>
    Element* resolve(const std::string& reference, const char* kind, const char* instead, Find&& find) {
        Element* element = find();
        if (!element) reportDangling(reference, kind, instead);
        return element;
    }
    void reportDangling(const std::string& reference, const char* kind, const char* instead);
    /// The transform element a reference names, reported like every reference; one whose numbers
    /// do not fit its kind is named in one host log line too (the identity is used for it).
    const XML::CAD::CADTransform* resolveTransform(const std::string& reference);

    /// Whether the instance or occurrence `id` (its kind written both ways, as in "Occurrence" and
    /// "occurrence") may be placed at nesting depth `depth`; counts the placement.
    bool mayPlace(const char* title, const char* kind, const std::string& id, std::size_t depth);
    /// Counts one placement of the `kind` `id` and answers true while they stay within the
    /// limit; the first one past it is named in one host log line, and every one after it is
    /// refused too.
    bool withinPlacementBound(const char* kind, const std::string& id);

    const XML::CAD::CADDocument& document;
    const PlacementWalkSettings& settings;
    PlacementSink& sink;

    /// The view whose occurrences override the instances': the active one when a product
    /// definition is built, none otherwise.
    const XML::CAD::CADProductView* occurrenceView = nullptr;
    /// True while building a document that names no roots: data-set geometry is shown.
    bool dataSetGeometry = false;
    InstancePath instancePath;
    std::vector<OccurrenceStep> occurrencePath;

    /// The naming context of the representations being placed, and the name a geometry
    /// placement is given (its room used again).
    std::string context;
    std::string geometryName;
    /// Whether the placement entered last has handed its entry to a representation: a solid
    /// part's entry stands for its first one.
    bool entryTaken = false;

    /// The dangling references (kind and id part) and the malformed transforms named so far.
    std::unordered_set<std::string> danglingReported;
    std::unordered_set<const XML::CAD::CADTransform*> malformedReported;

    unsigned int placements = 0;
    bool depthReported = false;
    bool placementsReported = false;

    /// The loadable rendering files of each data set met, and for each revision met the lists of
    /// its rendering data sets that hold any, in order: a revision that names one data set many
    /// times costs a reference each time, not a copy of the files.
    std::unordered_map<const XML::CAD::CADDataSet*, std::vector<XML::CAD::CADExternalFile*>> dataSetRenderingFiles;
    std::unordered_map<const XML::CAD::CADRevision*, FileLists> renderingFiles;
};

}  // namespace Visualization
}  // namespace Kelo

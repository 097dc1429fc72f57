// The walk's choice of a source of structure, the representations and data-set files it places
// for a part, its bounds, and the matrices of transform elements.
#include "visualization/PlacementWalk.h"

#include "platform/host/znLog.h"
#include "visualization/DataSetLocation.h"
#include "xml/cad/CADCompoundRef.h"
#include "xml/cad/CADDataSet.h"
#include "xml/cad/CADDocument.h"
#include "xml/cad/CADInstance.h"
#include "xml/cad/CADInstanceGraph.h"
#include "xml/cad/CADPart.h"
#include "xml/cad/CADProductDef.h"
#include "xml/cad/CADProductView.h"
#include "xml/cad/CADReference.h"
#include "xml/cad/CADRepresentation.h"
#include "xml/cad/CADRevision.h"
#include "xml/cad/CADRootElement.h"
#include "xml/cad/CADTransform.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace Kelo {
namespace Visualization {

using namespace XML::CAD;

namespace {

/// Appended to the naming context to name a representation node.
const char* const geometrySuffix = "-geom";

/// The role of the data sets whose files show a revision.
const char* const renderingRole = "IMAN_Rendering";

/// Millimetres per metre: translations are written in metres, geometry is imported in millimetres.
constexpr float unitFactor = 1000.0f;

/// True when the three translation values, in metres, are still finite in millimetres: a
/// translation that overflows is malformed like one with a wrong count of values.
bool millimetresAreFinite(const float* metres) {
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(metres[i] * unitFactor)) return false;
    return true;
}

/// The count of numbers a transform of this kind takes.
std::size_t numbersOf(CADTransform::TransformType type) {
    switch (type) {
    case CADTransform::Rotate:
    case CADTransform::General3:
        return 9;
    case CADTransform::Translate:
        return 3;
    case CADTransform::Scale:
        return 1;
    default:
        return 16;
    }
}

/// True when a transform of the right count of numbers moves further than millimetres hold, so
/// that it is not applied.
bool overflowsInMillimetres(const CADTransform& transform) {
    const auto& values = transform.getValues();
    if (values.size() != numbersOf(transform.getType())) return false;
    if (transform.getType() == CADTransform::Translate) return !millimetresAreFinite(values.data());
    if (transform.getType() == CADTransform::General) return !millimetresAreFinite(values.data() + 12);
    return false;
}

/// True when an instance graph of the product definition has a root reference with a word in it.
bool namesRoots(const CADProductDef& productDef) {
    for (unsigned int i = 0; i < productDef.getNumInstanceGraphs(); ++i)
        for (const std::string& reference : productDef.getInstanceGraph(i)->getRootRefs())
            if (reference.find_first_not_of(" \t\n\r") != std::string::npos) return true;
    return false;
}

/// The instances that none of the parts places, in their order.
std::vector<CADInstance*> unplacedInstances(const CADDocument& document, const std::vector<CADInstance*>& instances,
                                            const std::vector<CADPart*>& parts) {
    std::unordered_set<const CADInstance*> placed;
    for (const CADPart* part : parts)
        for (const std::string& reference : part->getInstanceRefs())
            if (const CADInstance* instance = document.findInstance(reference)) placed.insert(instance);
    std::vector<CADInstance*> roots;
    for (CADInstance* instance : instances)
        if (!placed.count(instance)) roots.push_back(instance);
    return roots;
}

/// The elements of one kind among the children, in their order.
template <class Element>
std::vector<Element*> childrenOfKind(const CADBase& parent) {
    std::vector<Element*> found;
    for (CADBase* child : parent.getChildren())
        if (auto* element = dynamic_cast<Element*>(child)) found.push_back(element);
    return found;
}

}  // namespace

PlacementWalk::PlacementWalk(const CADDocument& document, const PlacementWalkSettings& settings, PlacementSink& sink)
    : document(document), settings(settings), sink(sink) {}

void PlacementWalk::run() {
    CADProductDef* productDef = document.getProductDef(0);
    if (!productDef || !namesRoots(*productDef)) {
        walkWithoutNamedRoots(productDef);
        return;
    }
    sink.rootEntry(productDef);
    occurrenceView = document.getActiveProductView();
    for (unsigned int i = 0; i < productDef->getNumInstanceGraphs(); ++i) {
        const CADInstanceGraph* graph = productDef->getInstanceGraph(i);
        if (!graph) continue;
        std::vector<CADInstance*> roots;
        roots.reserve(graph->getRootRefs().size());
        for (const std::string& reference : graph->getRootRefs())
            if (CADInstance* instance = resolve<CADInstance>(reference, "instance", "it is left out",
                                                             [&] { return document.findInstance(reference); }))
                roots.push_back(instance);
        walkInstances(roots);
    }
}

void PlacementWalk::walkWithoutNamedRoots(CADProductDef* productDef) {
    CADRootElement* rootElement = document.getRootElement();
    dataSetGeometry = true;
    if (productDef) sink.rootEntry(productDef);

    // The product view: the product definition's first, else the first below the document's root.
    const CADProductView* view = nullptr;
    if (productDef) {
        const std::vector<CADProductView*> views = childrenOfKind<CADProductView>(*productDef);
        if (!views.empty()) view = views.front();
    }
    if (!view && rootElement && !rootElement->getProductViews().empty()) view = rootElement->getProductViews().front();
    if (view && walkProductView(*view, rootElement, productDef != nullptr)) return;

    // Each instance graph, from the instances that none of its parts places.
    if (productDef) {
        occurrenceView = document.getActiveProductView();
        for (unsigned int i = 0; i < productDef->getNumInstanceGraphs(); ++i) {
            const CADInstanceGraph& graph = *productDef->getInstanceGraph(i);
            walkInstances(
                unplacedInstances(document, childrenOfKind<CADInstance>(graph), childrenOfKind<CADPart>(graph)));
        }
        return;
    }

    // The instances and parts below the document's root, as one instance graph.
    if (!rootElement) return;
    const std::vector<CADInstance*> roots = unplacedInstances(document, rootElement->getInstances(),
                                                              rootElement->getParts());
    if (roots.empty()) return;
    sink.rootEntry(rootElement);
    walkInstances(roots);
}

bool PlacementWalk::placeRepresentations(CADPart& part, const std::string& partName) {
    bool placed = false;
    for (const std::string& reference : part.getRepresentationRefs()) {
        if (placementsReported) break;
        CADRepresentation* representation = resolve<CADRepresentation>(
            reference, "representation", "it is left out", [&] { return document.findRepresentation(reference); });
        if (!representation) continue;
        placed = true;
        context = partName;
        placeRepresentation(representation, part);
    }
    return placed;
}

void PlacementWalk::placeRepresentation(CADRepresentation* representation, CADPart& part) {
    if (representation->getCompoundRefs().empty()) {
        placeLeaf(representation, part);
        return;
    }

    // A compound representation is a container only: its members are placed in order, nested
    // ones expanded in turn. One that contains itself, directly or further down, is expanded once.
    // Members may name the same compound more than once at every level: each expansion counts
    // against the bound on placements, as each member placed does.
    struct Expansion {
        const CADRepresentation* compound;
        std::size_t next;
    };
    if (!withinPlacementBound("representation", representation->getId())) return;
    std::vector<Expansion> expansions{{representation, 0}};
    std::unordered_set<const CADRepresentation*> expanding{representation};
    while (!expansions.empty() && !placementsReported) {
        Expansion& top = expansions.back();
        const std::vector<std::string>& members = top.compound->getCompoundRefs();
        if (top.next == members.size()) {
            expanding.erase(top.compound);
            expansions.pop_back();
            continue;
        }
        const std::string& reference = members[top.next++];
        CADRepresentation* member = resolve<CADRepresentation>(
            reference, "representation", "it is left out", [&] { return document.findRepresentation(reference); });
        if (!member) continue;
        if (member->getCompoundRefs().empty()) {
            placeLeaf(member, part);
        } else if (expanding.insert(member).second) {
            if (!withinPlacementBound("representation", member->getId())) break;
            expansions.push_back(Expansion{member, 0});
        }
    }
}

void PlacementWalk::placeLeaf(CADRepresentation* representation, CADPart& part) {
    if (!withinPlacementBound("representation", representation->getId())) return;
    GeometryPlacement geometry;
    geometry.element = representation;
    const std::string& transformRef = representation->getTransformRef();
    if (!transformRef.empty()) {
        geometry.transformRef = &transformRef;
        geometry.transformElement = resolveTransform(transformRef);
    }

    switch (part.getType()) {
    case CADPart::Solid:
        // The entry of a solid part stands for its first representation; later ones keep only
        // their transform node.
        if (!entryTaken) {
            entryTaken = true;
            geometry.entry = GeometryEntry::PlacementEntry;
            geometry.name = &context;
        }
        break;
    case CADPart::Assembly:
        geometry.entry = GeometryEntry::Own;
        if (!dynamic_cast<CADCompoundRef*>(representation)) {
            // A plain representation is named after its part, and so is what follows it in the
            // same compound.
            context = part.getName().empty() ? part.getId() : part.getName();
            context += geometrySuffix;
            geometry.name = &context;
        } else if (representation->getName().empty()) {
            geometryName.assign(context).append(geometrySuffix);
            geometry.name = &geometryName;
        } else {
            geometry.name = &representation->getName();
        }
        break;
    default:  // minimal, wire, sheet and general parts carry no loadable representation
        break;
    }
    sink.placeGeometry(geometry);
}

const PlacementWalk::FileLists& PlacementWalk::renderingFilesOf(const CADRevision* revision) {
    const auto found = renderingFiles.find(revision);
    if (found != renderingFiles.end()) return found->second;
    FileLists lists;
    for (const CADRevision::AssociatedDataSet& associated : revision->getAssociatedDataSets()) {
        if (associated.role != renderingRole) continue;
        const CADDataSet* dataSet = document.findDataSet(associated.dataSetRef);
        if (!dataSet) continue;
        // Many revisions may share one data set, or name it many times: its members are looked
        // at once, and each revision keeps a reference to the list.
        auto known = dataSetRenderingFiles.find(dataSet);
        if (known == dataSetRenderingFiles.end()) {
            std::vector<CADExternalFile*> members;
            for (const std::string& member : dataSet->getMemberRefs()) {
                CADExternalFile* file = document.findExternalFile(member);
                if (file && isRenderingFileFormat(file->getFormat()) &&
                    !dataSetFileLocation(file->getLocationRef()).empty())
                    members.push_back(file);
            }
            known = dataSetRenderingFiles.emplace(dataSet, std::move(members)).first;
        }
        if (!known->second.empty()) lists.push_back(&known->second);
    }
    return renderingFiles.emplace(revision, std::move(lists)).first->second;
}

void PlacementWalk::placeDataSetGeometry(const CADRevision* revision, const std::string& partName) {
    if (!revision) return;
    geometryName.assign(partName).append(geometrySuffix);
    GeometryPlacement geometry;
    geometry.entry = GeometryEntry::Own;
    geometry.name = &geometryName;
    for (const std::vector<CADExternalFile*>* files : renderingFilesOf(revision)) {
        for (CADExternalFile* file : *files) {
            if (!withinPlacementBound("data-set file", file->getId())) return;
            geometry.element = file;
            sink.placeGeometry(geometry);
        }
    }
}

void PlacementWalk::reportDangling(const std::string& reference, const char* kind, const char* instead) {
    // A reference into another file names nothing here by design.
    const std::size_t hash = reference.find('#');
    if (hash != std::string::npos && hash > 0) return;
    const std::string_view id = referenceIdPart(reference);
    if (id.empty()) return;
    std::string key(kind);
    key.append(1, '\0').append(id);
    if (!danglingReported.insert(std::move(key)).second) return;
    znLog::error("The %s '%.*s' named in '%s' is not in the document; %s.", kind, static_cast<int>(id.size()),
                 id.data(), settings.filePath.c_str(), instead);
}

const CADTransform* PlacementWalk::resolveTransform(const std::string& reference) {
    const CADTransform* transform = resolve<const CADTransform>(reference, "transform", "the identity is used",
                                                                [&] { return document.findTransform(reference); });
    if (!transform) return transform;
    if (transform->getValues().size() != numbersOf(transform->getType())) {
        if (malformedReported.insert(transform).second)
            znLog::error("Transform '%s' in '%s' is not %zu numbers; the identity is used.", transform->getId().c_str(),
                         settings.filePath.c_str(), numbersOf(transform->getType()));
    } else if (overflowsInMillimetres(*transform) && malformedReported.insert(transform).second) {
        znLog::error("Transform '%s' in '%s' moves further than millimetres hold; the identity is used.",
                     transform->getId().c_str(), settings.filePath.c_str());
    }
    return transform;
}

bool PlacementWalk::mayPlace(const char* title, const char* kind, const std::string& id, std::size_t depth) {
    if (depth >= maxNestingDepth) {
        if (!depthReported) {
            depthReported = true;
            znLog::error("%s '%s' in '%s' is nested deeper than %u %ss; it is left out with everything below it, "
                         "as is every other %s nested that deep.",
                         title, id.c_str(), settings.filePath.c_str(), maxNestingDepth, kind, kind);
        }
        return false;
    }
    return withinPlacementBound(kind, id);
}

bool PlacementWalk::withinPlacementBound(const char* kind, const std::string& id) {
    if (placements >= settings.placementLimit) {
        if (!placementsReported) {
            placementsReported = true;
            znLog::error("The import of '%s' places more than %u instances, representations and data-set files; "
                         "%s '%s' is left out with everything below it, as is everything after it.",
                         settings.filePath.c_str(), settings.placementLimit, kind, id.c_str());
        }
        return false;
    }
    ++placements;
    return true;
}

void PlacementWalk::fillMatrix(const CADTransform* transform, osg::Matrix& matrix) {
    if (!transform) return;
    const auto& values = transform->getValues();
    float* m = matrix.getValues();
    switch (transform->getType()) {
    case CADTransform::Rotate:
    case CADTransform::General3:
        if (values.size() != 9) return;
        for (int k = 0; k < 9; ++k) matrix.set(k % 3, k / 3, values[k]);
        for (int i = 0; i < 3; ++i) {
            matrix.set(3, i, 0.f);
            matrix.set(i, 3, 0.f);
        }
        matrix.set(3, 3, 1.f);
        break;
    case CADTransform::Translate:
        if (values.size() != 3 || !millimetresAreFinite(values.data())) return;
        for (int i = 0; i < 3; ++i) m[12 + i] = values[i] * unitFactor;
        break;
    case CADTransform::Scale:
        if (values.size() != 1) return;
        for (int i = 0; i < 3; ++i) matrix.set(i, i, values[0]);
        break;
    case CADTransform::General:
        if (values.size() != 16 || !millimetresAreFinite(values.data() + 12)) return;
        for (int k = 0; k < 16; ++k) m[k] = (k >= 12 && k <= 14) ? values[k] * unitFactor : values[k];
        break;
    default:
        break;
    }
}

}  // namespace Visualization
}  // namespace Kelo

// The occurrence walk: a product view's occurrence tree placed as the instance walk places an
// instance graph, for documents whose instance graphs name no roots.
#include "visualization/PlacementWalk.h"

#include "xml/cad/CADDocument.h"
#include "xml/cad/CADInstance.h"
#include "xml/cad/CADMaterial.h"
#include "xml/cad/CADOccurrence.h"
#include "xml/cad/CADPart.h"
#include "xml/cad/CADProductView.h"
#include "xml/cad/CADReference.h"
#include "xml/cad/CADRevision.h"
#include "xml/cad/CADTransform.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

namespace Kelo {
namespace Visualization {

using namespace XML::CAD;

/// The occurrences of one view (its Occurrence children and theirs, in document order), found
/// by id among themselves only, and grouped by the occurrence their parent reference names.
struct PlacementWalk::ViewOccurrences {
    std::vector<CADOccurrence*> all;
    std::unordered_map<std::string_view, CADOccurrence*> byId;
    std::unordered_map<const CADOccurrence*, std::vector<CADOccurrence*>> byParent;

    explicit ViewOccurrences(const CADProductView& view) {
        std::vector<const CADBase*> pending(view.getChildren().rbegin(), view.getChildren().rend());
        while (!pending.empty()) {
            const CADBase* element = pending.back();
            pending.pop_back();
            auto* occurrence = dynamic_cast<CADOccurrence*>(const_cast<CADBase*>(element));
            if (!occurrence) continue;
            all.push_back(occurrence);
            pending.insert(pending.end(), occurrence->getChildren().rbegin(), occurrence->getChildren().rend());
        }
        byId.reserve(all.size());
        for (CADOccurrence* occurrence : all) byId[occurrence->getId()] = occurrence;  // a later one wins
        for (CADOccurrence* occurrence : all)
            if (CADOccurrence* parent = find(occurrence->getParentRef())) byParent[parent].push_back(occurrence);
    }

    /// The occurrence of this view that a reference names; a reference into another file names none.
    CADOccurrence* find(const std::string& reference) const {
        const std::size_t hash = reference.find('#');
        if (hash != std::string::npos && hash > 0) return nullptr;
        const auto found = byId.find(referenceIdPart(reference));
        return found == byId.end() ? nullptr : found->second;
    }

    /// The occurrences that its "occurrenceRefs" lists, in order; when it lists none, those whose
    /// parent reference names it, in document order.
    std::vector<CADOccurrence*> childrenOf(const CADOccurrence* occurrence) const {
        std::vector<CADOccurrence*> children;
        const std::vector<std::string>& references = occurrence->getOccurrenceRefs();
        if (references.empty()) {
            const auto found = byParent.find(occurrence);
            if (found != byParent.end()) children = found->second;
            return children;
        }
        for (const std::string& reference : references)
            if (CADOccurrence* child = find(reference)) children.push_back(child);
        return children;
    }

    /// The occurrences that the view's "rootRefs" names, else its "primaryOccurrenceRef"; when
    /// none resolves, its Occurrence children whose parent reference names none of its occurrences.
    std::vector<CADOccurrence*> rootsOf(const CADProductView& view) const {
        std::vector<CADOccurrence*> roots;
        for (const std::string& reference : view.getNamedRootRefs())
            if (CADOccurrence* root = find(reference)) roots.push_back(root);
        if (roots.empty())
            if (CADOccurrence* primary = find(view.getPrimaryOccurrenceRef())) roots.push_back(primary);
        if (!roots.empty()) return roots;
        for (const CADBase* child : view.getChildren()) {
            auto* occurrence = dynamic_cast<CADOccurrence*>(const_cast<CADBase*>(child));
            if (occurrence && !find(occurrence->getParentRef())) roots.push_back(occurrence);
        }
        return roots;
    }
};

namespace {

/// The inverse of a 4x4 matrix, worked out in double precision; false when it has none.
bool invert(const osg::Matrix& matrix, osg::Matrix& inverse) {
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a[r][c] = matrix.get(r, c);
            a[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        if (!(std::fabs(a[pivot][c]) > 1e-12)) return false;  // also for a NaN
        if (pivot != c)
            for (int k = 0; k < 8; ++k) std::swap(a[c][k], a[pivot][k]);
        const double scale = 1.0 / a[c][c];
        for (int k = 0; k < 8; ++k) a[c][k] *= scale;
        for (int r = 0; r < 4; ++r) {
            if (r == c || a[r][c] == 0.0) continue;
            const double factor = a[r][c];
            for (int k = 0; k < 8; ++k) a[r][k] -= factor * a[c][k];
        }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) inverse.set(r, c, static_cast<float>(a[r][c + 4]));
    return true;
}

const std::string& nonEmptyName(const CADBase* element) {
    static const std::string none;
    return element ? element->getName() : none;
}

}  // namespace

bool PlacementWalk::walkProductView(const CADProductView& view, CADBase* rootElement, bool rootEntryMade) {
    const ViewOccurrences occurrences(view);
    const std::vector<CADOccurrence*> roots = occurrences.rootsOf(view);
    if (roots.empty()) return false;
    if (!rootEntryMade) sink.rootEntry(rootElement);

    sink.enterGroup();
    const osg::Matrix identity;
    for (CADOccurrence* root : roots) {
        enterOccurrence(occurrences, root, identity);
        while (!occurrencePath.empty()) {
            OccurrenceStep& step = occurrencePath.back();
            if (step.nextChild < step.children.size()) {
                CADOccurrence* child = step.children[step.nextChild++];
                const osg::Matrix above = step.absolute;  // `step` may move when the path grows
                enterOccurrence(occurrences, child, above);
                continue;
            }
            occurrencePath.pop_back();
            sink.leavePlacement();
        }
    }
    sink.leaveGroup();
    return true;
}

bool PlacementWalk::isOccurrenceOnPath(const CADOccurrence* occurrence) const {
    return std::any_of(occurrencePath.begin(), occurrencePath.end(),
                       [occurrence](const OccurrenceStep& step) { return step.occurrence == occurrence; });
}

std::string PlacementWalk::occurrenceLabel(const CADOccurrence& occurrence, const CADInstance* instance,
                                           const CADPart* part) const {
    const std::string& instancedRef = occurrence.getInstancedRef();
    if (!instancedRef.empty()) {
        if (const CADRevision* revision = document.findRevision(instancedRef)) {
            if (!revision->getName().empty()) return revision->getName();
        } else if (const CADPart* shown = document.findPart(instancedRef)) {
            if (!shown->getName().empty()) return shown->getName();
        }
    }
    if (part) {
        if (!part->getName().empty()) return part->getName();
        const std::string& revisionName = nonEmptyName(document.findRevision(part->getRevisionRef()));
        if (!revisionName.empty()) return revisionName;
    }
    if (instance && !instance->getName().empty()) return instance->getName();
    return occurrence.getId();
}

void PlacementWalk::enterOccurrence(const ViewOccurrences& occurrences, CADOccurrence* occurrence,
                                    const osg::Matrix& above) {
    const std::string& id = occurrence->getId();
    // An occurrence that contains itself, directly or further down, is left out there.
    if (isOccurrenceOnPath(occurrence)) return;
    if (!mayPlace("Occurrence", "occurrence", id, occurrencePath.size())) return;

    // The instance that places it: the last of its instance references (the end of a path).
    CADInstance* instance = nullptr;
    const std::vector<std::string>& instanceRefs = occurrence->getInstanceRefs();
    for (auto reference = instanceRefs.rbegin(); !instance && reference != instanceRefs.rend(); ++reference)
        instance = document.findInstance(*reference);
    CADPart* part = nullptr;
    if (instance) {
        const std::string& partRef = instance->getPartRef();
        part = resolve<CADPart>(partRef, "part", "its occurrence shows nothing of its own",
                                [&] { return document.findPart(partRef); });
    }

    occurrencePath.push_back(OccurrenceStep{occurrence, occurrenceLabel(*occurrence, instance, part), above,
                                            occurrences.childrenOf(occurrence), 0});
    OccurrenceStep& step = occurrencePath.back();

    // The instance's transform is the local one; else the occurrence's own, which is written as
    // where the occurrence lies in the view, made local to the parent occurrence.
    Placement placement;
    osg::Matrix local;
    if (instance && instance->hasTransformRef()) {
        placement.transform = PlacementTransform::Shared;
        placement.transformRef = &instance->getTransformRef();
        placement.transformElement = resolveTransform(instance->getTransformRef());
        osg::Matrix matrix;
        fillMatrix(placement.transformElement, matrix);
        step.absolute.mult(matrix);
    } else if (const CADTransform* transform = occurrence->getTransformRef().empty()
                                                   ? nullptr
                                                   : resolveTransform(occurrence->getTransformRef())) {
        osg::Matrix written;
        fillMatrix(transform, written);
        // Below a parent that flattens space the occurrence cannot be placed relative to it:
        // its matrix is then taken as written.
        if (invert(above, local))
            local.mult(written);
        else
            local = written;
        placement.transform = PlacementTransform::Own;
        placement.matrix = &local;
        step.absolute = written;
    }
    if (placement.transform != PlacementTransform::None) placement.transformName = &step.label;

    if (!occurrence->getMaterialRef().empty())
        placement.materialRef = &occurrence->getMaterialRef();
    else if (instance && !instance->getMaterialRef().empty())
        placement.materialRef = &instance->getMaterialRef();
    if (const std::string* materialRef = placement.materialRef)
        placement.material = resolve<const CADMaterial>(*materialRef, "material", "its defaults are used",
                                                        [&] { return document.findMaterial(*materialRef); });

    // The occurrence's entry: its part's representations below it, or the rendering files of
    // what it shows when it has none and shows no further occurrences.
    placement.entryElement = occurrence;
    placement.label = &step.label;
    sink.enterPlacement(placement);

    entryTaken = false;
    const bool hasRepresentations = part && placeRepresentations(*part, step.label);
    if (!hasRepresentations && step.children.empty()) {
        const CADRevision* revision = document.findRevision(occurrence->getInstancedRef());
        if (!revision && part) revision = document.findRevision(part->getRevisionRef());
        placeDataSetGeometry(revision, step.label);
    }
}

}  // namespace Visualization
}  // namespace Kelo

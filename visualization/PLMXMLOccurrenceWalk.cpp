// The occurrence walk: a product view's occurrence tree built as the instance walk builds an
// instance graph, for documents whose instance graphs name no roots.
#include "visualization/PLMXMLProductStructure.h"
#include "visualization/PLMXMLWalk.h"

#include "platform/host/znLog.h"
#include "platform/osg/Transform.h"
#include "visualization/NodeEditing.h"
#include "xml/cad/CADInstance.h"
#include "xml/cad/CADOccurrence.h"
#include "xml/cad/CADPart.h"
#include "xml/cad/CADProductView.h"
#include "xml/cad/CADReference.h"
#include "xml/cad/CADRevision.h"
#include "xml/cad/CADTransform.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace Kelo {
namespace Visualization {

using namespace XML::CAD;

/// The occurrences of one view (its Occurrence children and theirs, in document order), found
/// by id among themselves only, and grouped by the occurrence their parent reference names.
struct PLMXMLProductStructure::ViewOccurrences {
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

bool PLMXMLProductStructure::addProductView(const osg::NodePtr& parent, const CADProductView& view,
                                            StructureEntry*& entry, CADBase* rootElement) {
    const ViewOccurrences occurrences(view);
    const std::vector<CADOccurrence*> roots = occurrences.rootsOf(view);
    if (roots.empty()) return false;
    if (!entry) {
        entry = appendEntry(rootElement);
        entry->setNode(parent);
    }

    osg::NodePtr viewNode = makeNode(osg::Transform::create());
    addChild(parent, viewNode);
    const osg::Matrix identity;
    const osg::NodePtr materialOnEntry = currentMaterialNode;
    try {
        for (CADOccurrence* root : roots) {
            currentName.clear();
            enterOccurrence(occurrences, viewNode, root, entry, identity);
            while (!walk->occurrencePath.empty()) {
                OccurrenceVisit& visit = walk->occurrencePath.back();
                if (visit.nextChild < visit.children.size()) {
                    currentName = visit.label;
                    CADOccurrence* child = visit.children[visit.nextChild++];
                    const osg::NodePtr partNode = visit.partNode;  // `visit` may move when the path grows
                    const osg::Matrix above = visit.absolute;
                    enterOccurrence(occurrences, partNode, child, visit.partEntry, above);
                    continue;
                }
                // Everything below the part exists: only now does the part node join its parent.
                addChild(visit.parent, visit.partNode);
                currentMaterialNode = visit.enclosingMaterialNode;
                walk->occurrencePath.pop_back();
            }
        }
    } catch (...) {
        walk->occurrencePath.clear();
        currentMaterialNode = materialOnEntry;
        throw;
    }
    return true;
}

bool PLMXMLProductStructure::isOccurrenceOnPath(const CADOccurrence* occurrence) const {
    const auto& path = walk->occurrencePath;
    return std::any_of(path.begin(), path.end(),
                       [occurrence](const OccurrenceVisit& visit) { return visit.occurrence == occurrence; });
}

std::string PLMXMLProductStructure::occurrenceLabel(const CADOccurrence& occurrence, const CADInstance* instance,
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

void PLMXMLProductStructure::enterOccurrence(const ViewOccurrences& occurrences, const osg::NodePtr& parent,
                                             CADOccurrence* occurrence, StructureEntry* entry,
                                             const osg::Matrix& above) {
    const std::string& id = occurrence->getId();
    // An occurrence that contains itself, directly or further down, is left out there.
    if (isOccurrenceOnPath(occurrence)) return;
    if (!mayPlace("Occurrence", "occurrence", id, walk->occurrencePath.size())) return;

    // The instance that places it: the last of its instance references (the end of a path).
    CADInstance* instance = nullptr;
    const std::vector<std::string>& instanceRefs = occurrence->getInstanceRefs();
    for (auto reference = instanceRefs.rbegin(); !instance && reference != instanceRefs.rend(); ++reference)
        instance = document.findInstance(*reference);
    CADPart* part = instance ? document.findPart(instance->getPartRef()) : nullptr;
    std::string label = occurrenceLabel(*occurrence, instance, part);

    // The instance's transform is the local one; else the occurrence's own, which is written as
    // where the occurrence lies in the view, made local to the parent occurrence.
    osg::Matrix absolute = above;
    osg::TransformPtr core;
    if (instance && instance->hasTransformRef()) {
        core = sharedTransformCore(instance->getTransformRef());
        absolute.mult(core->getMatrix());
    } else if (const CADTransform* transform = document.findTransform(occurrence->getTransformRef())) {
        osg::Matrix written;
        fillMatrix(transform, written);
        osg::Matrix local;
        // Below a parent that flattens space the occurrence cannot be placed relative to it:
        // its matrix is then taken as written.
        if (invert(above, local))
            local.mult(written);
        else
            local = written;
        core = osg::Transform::create();
        osg::beginEditCP(core);
        core->setMatrix(local);
        osg::endEditCP(core);
        absolute = written;
    }

    osg::NodePtr current = parent;
    if (core) {
        osg::NodePtr transformNode = osg::Node::create();
        osg::beginEditCP(transformNode);
        transformNode->setCore(core);
        walk->nameTable.setName(transformNode, label);
        osg::endEditCP(transformNode);
        addChild(parent, transformNode);
        current = std::move(transformNode);
    }

    const osg::NodePtr enclosingMaterialNode = currentMaterialNode;
    if (!occurrence->getMaterialRef().empty() || (instance && !instance->getMaterialRef().empty()))
        addMaterialNode(current, instance, occurrence);

    // The occurrence's entry: its part's representations below it, or the rendering files of
    // what it shows when it has none and shows no further occurrences.
    const unsigned int partId = static_cast<unsigned int>(entries.size());
    StructureEntry* partEntry = appendEntry(occurrence);
    entry->addChildId(partId);
    osg::NodePtr partNode = osg::Node::create();
    osg::beginEditCP(partNode);
    partNode->setCore(osg::Transform::create());
    walk->nameTable.setName(partNode, label);
    osg::endEditCP(partNode);
    partEntry->setNode(partNode);

    walk->occurrencePath.push_back(OccurrenceVisit{occurrence, current, partNode, partEntry, std::move(label), absolute,
                                                   occurrences.childrenOf(occurrence), 0, enclosingMaterialNode});
    OccurrenceVisit& visit = walk->occurrencePath.back();

    bool hasRepresentations = false;
    if (part) {
        // A solid part's entry stands for its first representation: the entry stands for the
        // part while its representations are placed.
        if (part->getType() == CADPart::Solid) partEntry->setElement(part);
        for (const std::string& reference : part->getRepresentationRefs()) {
            if (walk->placementsReported) break;
            CADRepresentation* representation = document.findRepresentation(reference);
            if (!representation) continue;
            hasRepresentations = true;
            currentName = visit.label;
            addRepresentation(partNode, representation, partEntry, part);
        }
        if (partEntry->getElement() == part) partEntry->setElement(occurrence);
    }
    if (!hasRepresentations && visit.children.empty()) {
        const CADRevision* revision = document.findRevision(occurrence->getInstancedRef());
        if (!revision && part) revision = document.findRevision(part->getRevisionRef());
        currentName = visit.label;
        addDataSetGeometry(partNode, revision, partEntry);
    }
}

}  // namespace Visualization
}  // namespace Kelo

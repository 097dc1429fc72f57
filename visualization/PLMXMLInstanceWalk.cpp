/*
 * Builds the scene nodes and structure entries of an instance tree with an explicit stack:
 * addInstance enters an instance, and the part it places stays open on walk->openParts until its
 * instance references have been worked through. Entering adds the instance to three parallel lists
 * that serve the check for cycles, the depth bound and the occurrence lookup; leaving shortens
 * them and restores the material node. currentName carries the naming context down the walk, and a
 * single counter bounds instances, representations and data-set files together.
 */
#include "visualization/PLMXMLProductStructure.h"
#include "visualization/PLMXMLWalk.h"

#include "platform/host/znLog.h"
#include "platform/osg/Transform.h"
#include "visualization/NodeEditing.h"
#include "xml/cad/CADInstance.h"
#include "xml/cad/CADInstanceGraph.h"
#include "xml/cad/CADOccurrence.h"
#include "xml/cad/CADPart.h"
#include "xml/cad/CADProductDef.h"
#include "xml/cad/CADProductView.h"
#include "xml/cad/CADRevision.h"
#include "xml/cad/CADRepresentation.h"
#include "xml/cad/CADTransform.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>
#include <unordered_set>

namespace Kelo {
namespace Visualization {

using namespace XML::CAD;

// The transform cache keeps views of these texts: they must be the document's own, not copies.
static_assert(std::is_reference_v<decltype(std::declval<const CADInstance&>().getTransformRef())> &&
                  std::is_reference_v<decltype(std::declval<const CADOccurrence&>().getTransformRef())>,
              "transform references must be answered by reference");

namespace {

/// Millimetres per metre: translations are written in metres, geometry is imported in millimetres.
constexpr float unitFactor = 1000.0f;

/// True when the three translation values, in metres, are still finite in millimetres: a
/// translation that overflows is malformed like one with a wrong count of values.
bool millimetresAreFinite(const float* metres) {
    // 1e36 m is a finite float, but 1e39 mm is beyond the largest one, about 3.4e38. Infinity and
    // NaN in the input fail here as well.
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(metres[i] * unitFactor)) return false;
    return true;
}

// With a null transform, or one that fillMatrix rejects, the core keeps the default matrix, so an
// unresolved reference still yields a core.
osg::TransformPtr makeTransformCore(const CADTransform* transform) {
    osg::Matrix matrix;
    PLMXMLProductStructure::fillMatrix(transform, matrix);
    osg::TransformPtr core = osg::Transform::create();
    osg::beginEditCP(core);
    core->setMatrix(matrix);
    osg::endEditCP(core);
    return core;
}

}  // namespace

void PLMXMLProductStructure::addInstanceGraph(const osg::NodePtr& parent, CADInstanceGraph* graph,
                                              StructureEntry* entry) {
    if (!graph) return;
    osg::NodePtr graphNode = makeNode(osg::Transform::create());
    addChild(parent, graphNode);
    for (const std::string& reference : graph->getRootRefs()) {
        // An empty name marks the top level for enterInstance and addPart; the walk of the
        // previous root has left its own names here.
        currentName.clear();
        addInstance(graphNode, document.findInstance(reference), entry);
    }
}

void PLMXMLProductStructure::addInstanceGraphRoots(const osg::NodePtr& parent, const std::vector<CADInstance*>& roots,
                                                   StructureEntry* entry) {
    osg::NodePtr graphNode = makeNode(osg::Transform::create());
    addChild(parent, graphNode);
    for (CADInstance* instance : roots) {
        currentName.clear();
        addInstance(graphNode, instance, entry);
    }
}

bool PLMXMLProductStructure::isOnPath(const CADInstance* instance) const {
    const auto& path = walk->instancesOnPath;
    return std::find(path.begin(), path.end(), instance) != path.end();
}

// `depth` is the number of enclosing instances, so depths 0 to maxNestingDepth - 1 pass. Depth is
// tested first: a placement refused for it uses up none of the placement bound.
bool PLMXMLProductStructure::mayPlace(const char* title, const char* kind, const std::string& id, std::size_t depth) {
    if (depth >= maxNestingDepth) {
        if (!walk->depthReported) {
            walk->depthReported = true;
            znLog::error("%s '%s' in '%s' is nested deeper than %u %ss; it is left out with everything below it, "
                         "as is every other %s nested that deep.",
                         title, id.c_str(), filePath.c_str(), maxNestingDepth, kind, kind);
        }
        return false;
    }
    return withinPlacementBound(kind, id);
}

// Counts one placement per call that returns true. With a limit of 3, three calls pass; the fourth
// logs and sets placementsReported, which addPart and addRepresentation also read to stop their
// loops.
bool PLMXMLProductStructure::withinPlacementBound(const char* kind, const std::string& id) {
    if (walk->placements >= placedInstanceLimit) {
        if (!walk->placementsReported) {
            walk->placementsReported = true;
            znLog::error("The import of '%s' places more than %u instances, representations and data-set files; "
                         "%s '%s' is left out with everything below it, as is everything after it.",
                         filePath.c_str(), placedInstanceLimit, kind, id.c_str());
        }
        return false;
    }
    ++walk->placements;
    return true;
}

// The instance must already be the last on the path, since the key and the ids are read from
// there.
CADOccurrence* PLMXMLProductStructure::findMatchingOccurrence(const CADInstance& instance) const {
    const CADOccurrenceIndex::PathKey pathKey = walk->instancePathKeys.back();
    if (walk->occurrenceView) {
        if (CADOccurrence* found = walk->occurrenceView->findFirstOccurrence(pathKey, instancePath)) return found;
    }
    const CADProductDef* productDef = instance.getProductDef();
    return productDef ? productDef->findFirstOccurrence(pathKey, instancePath) : nullptr;
}

// The result refers into the cache, so use it before asking the cache for another transform.
const osg::TransformPtr& PLMXMLProductStructure::sharedTransformCore(const std::string& reference) {
    return transformCache.at(
        transformCache.findOrAdd(reference, [&] { return makeTransformCore(document.findTransform(reference)); }));
}

// Must start with no open parts and an empty path: the loop runs until openParts is empty, and the
// error branch clears the lists completely.
void PLMXMLProductStructure::addInstance(const osg::NodePtr& parent, CADInstance* instance, StructureEntry* entry) {
    if (!instance) return;
    const osg::NodePtr materialOnEntry = currentMaterialNode;
    try {
        enterInstance(parent, instance, entry);
        while (!walk->openParts.empty()) {
            PartVisit& visit = walk->openParts.back();
            const std::vector<std::string>& instanceRefs = visit.part->getInstanceRefs();
            if (visit.nextInstance < instanceRefs.size()) {
                CADInstance* next = document.findInstance(instanceRefs[visit.nextInstance++]);
                if (!next) continue;
                // The walk below an earlier sibling has overwritten currentName, so the part's
                // name is put back first.
                currentName = visit.partName;
                const osg::NodePtr partNode = visit.partNode;  // `visit` may move when the stack grows
                enterInstance(partNode, next, visit.partEntry);
                continue;
            }
            // Everything below the part exists: only now does the part node join its parent.
            addChild(visit.parent, visit.partNode);
            // Copied because pop_back destroys the visit that holds it.
            const osg::NodePtr enclosing = visit.enclosingMaterialNode;
            walk->openParts.pop_back();
            leaveInstance(enclosing);
        }
    } catch (...) {
        // The lists are emptied rather than shortened step by step, as an error may have struck
        // between two pushes and left them at different lengths.
        walk->openParts.clear();
        instancePath.clear();
        walk->instancesOnPath.clear();
        walk->instancePathKeys.clear();
        currentMaterialNode = materialOnEntry;
        throw;
    }
}

// Puts the instance on the path and builds its transform and material nodes. If the part resolves,
// its visit stays open and addInstance leaves the instance later; otherwise the instance is left
// before returning. A refused instance changes neither the path nor the scene.
void PLMXMLProductStructure::enterInstance(const osg::NodePtr& parent, CADInstance* instance, StructureEntry* entry) {
    const std::string& id = instance->getId();
    // An instance that places itself again, directly or further down, is left out like an
    // instance that does not resolve: the assembly would otherwise never end.
    if (isOnPath(instance)) return;
    if (!mayPlace("Instance", "instance", id, instancePath.size())) return;

    // These three lists must grow together here and shrink together in leaveInstance, or ids, keys
    // and instances would no longer describe the same path.
    walk->instancesOnPath.push_back(instance);
    instancePath.push_back(id);
    walk->instancePathKeys.push_back(CADOccurrenceIndex::extendPathKey(
        walk->instancePathKeys.empty() ? CADOccurrenceIndex::emptyPathKey : walk->instancePathKeys.back(), id));
    // Kept so that a material set for this instance ends with it and does not reach its siblings.
    const osg::NodePtr enclosingMaterialNode = currentMaterialNode;

    CADOccurrence* occurrence = findMatchingOccurrence(*instance);
    osg::NodePtr current = parent;

    // The occurrence's transform reference overrides the instance's.
    const osg::TransformPtr* core = nullptr;
    if (occurrence && !occurrence->getTransformRef().empty()) {
        core = &sharedTransformCore(occurrence->getTransformRef());
    } else if (!instance->getTransformRef().empty()) {
        core = &sharedTransformCore(instance->getTransformRef());
    }
    if (core) {
        osg::NodePtr transformNode = osg::Node::create();
        osg::beginEditCP(transformNode);
        transformNode->setCore(*core);
        if (!instance->getName().empty()) {
            walk->nameTable.setName(transformNode, instance->getName());
        } else if (const CADPart* namedPart = document.findPartById(instance->getPartRef())) {
            walk->nameTable.setName(transformNode, namedPart->getName());
        }
        osg::endEditCP(transformNode);
        addChild(parent, transformNode);
        current = std::move(transformNode);
    }

    if ((occurrence && !occurrence->getMaterialRef().empty()) || !instance->getMaterialRef().empty())
        addMaterialNode(current, instance, occurrence);

    // Below the top level, an unnamed part takes the placing instance's name, or its id such as
    // I3. At the top level the name stays empty and addPart falls back to the part's id.
    if (!currentName.empty()) currentName = instance->getName().empty() ? id : instance->getName();

    CADPart* part = document.findPart(instance->getPartRef());
    if (!part) {
        // No visit was opened for addInstance to close, so the path and the material node are
        // restored here; nodes already built stay in the scene.
        leaveInstance(enclosingMaterialNode);
        return;
    }
    addPart(current, part, entry);
    // addPart opens the visit with a null material node; the one to restore must be filled in
    // before addInstance closes the visit.
    walk->openParts.back().enclosingMaterialNode = enclosingMaterialNode;
}

void PLMXMLProductStructure::leaveInstance(const osg::NodePtr& enclosingMaterialNode) {
    walk->instancesOnPath.pop_back();
    instancePath.pop_back();
    walk->instancePathKeys.pop_back();
    currentMaterialNode = enclosingMaterialNode;
}

void PLMXMLProductStructure::addPart(const osg::NodePtr& parent, CADPart* part, StructureEntry* entry) {
    // Read before the append, when the size is the index the new entry will get.
    const unsigned int partId = static_cast<unsigned int>(entries.size());
    StructureEntry* partEntry = appendEntry(part);
    entry->addChildId(partId);

    if (!part->getName().empty())
        currentName = part->getName();
    else if (currentName.empty())
        currentName = part->getId();
    osg::NodePtr partNode = osg::Node::create();
    osg::beginEditCP(partNode);
    partNode->setCore(osg::Transform::create());
    walk->nameTable.setName(partNode, currentName);
    osg::endEditCP(partNode);
    partEntry->setNode(partNode);

    // The node is not yet a child of `parent`: addInstance joins it when the visit closes. The
    // visit keeps its own copy of the name, as currentName is overwritten while the part's content
    // is built.
    walk->openParts.push_back(PartVisit{parent, partNode, partEntry, currentName, part, 0, osg::NodePtr()});
    // Refers into openParts, so nothing called below may open another part while it is in use.
    const std::string& partName = walk->openParts.back().partName;
    bool hasRepresentations = false;
    for (const std::string& reference : part->getRepresentationRefs()) {
        if (walk->placementsReported) break;
        CADRepresentation* representation = document.findRepresentation(reference);
        if (!representation) continue;
        // Set as soon as a representation resolves, even if the part's type then places nothing,
        // so such a part does not fall back to data-set files.
        hasRepresentations = true;
        currentName = partName;
        addRepresentation(partNode, representation, partEntry, part);
    }
    // A part that is neither shown by representations nor made of instances shows its revision's
    // rendering files.
    const auto placesInstances = [&] {
        const std::vector<std::string>& instanceRefs = part->getInstanceRefs();
        return std::any_of(instanceRefs.begin(), instanceRefs.end(),
                           [&](const std::string& reference) { return document.findInstance(reference) != nullptr; });
    };
    if (walk->dataSetGeometry && !hasRepresentations && !part->getRevisionRef().empty() && !placesInstances()) {
        currentName = partName;
        addDataSetGeometry(partNode, document.findRevision(part->getRevisionRef()), partEntry);
    }
}

void PLMXMLProductStructure::addRepresentation(const osg::NodePtr& parent, CADRepresentation* representation,
                                               StructureEntry* partEntry, CADPart* part) {
    if (!representation) return;
    if (representation->getCompoundRefs().empty()) {
        placeRepresentation(parent, representation, partEntry, part);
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
    // The compound counts besides its members: one with three plain members uses 1 + 3 = 4
    // placements.
    if (!withinPlacementBound("representation", representation->getId())) return;
    std::vector<Expansion> expansions{{representation, 0}};
    // Holds only the compounds open at the moment. If A lists B twice, B is expanded twice, being
    // erased after the first time; if B lists A, that mention is skipped.
    std::unordered_set<const CADRepresentation*> expanding{representation};
    while (!expansions.empty() && !walk->placementsReported) {
        // Fetched anew at each turn, since push_back may move the elements.
        Expansion& top = expansions.back();
        const std::vector<std::string>& members = top.compound->getCompoundRefs();
        if (top.next == members.size()) {
            expanding.erase(top.compound);
            expansions.pop_back();
            continue;
        }
        CADRepresentation* member = document.findRepresentation(members[top.next++]);
        if (!member) continue;
        if (member->getCompoundRefs().empty()) {
            placeRepresentation(parent, member, partEntry, part);
        } else if (expanding.insert(member).second) {
            if (!withinPlacementBound("representation", member->getId())) break;
            expansions.push_back(Expansion{member, 0});
        }
    }
}

void PLMXMLProductStructure::placeRepresentation(const osg::NodePtr& parent, CADRepresentation* representation,
                                                 StructureEntry* partEntry, CADPart* part) {
    // Counted before the part's type is looked at, so a representation that shows nothing uses up
    // the bound too.
    if (!withinPlacementBound("representation", representation->getId())) return;
    const CADPart::PartType type = part->getType();
    osg::NodePtr current = parent;
    const std::string& transformRef = representation->getTransformRef();
    if (!transformRef.empty()) {
        osg::TransformPtr core;
        if (const osg::TransformPtr* cached = transformCache.find(transformRef))
            core = *cached;
        else if (const CADTransform* transform = document.findTransform(transformRef))
            core = makeTransformCore(transform);  // not shared: only instances fill the cache
        // A reference that resolves to nothing adds no node here, whereas an instance with such a
        // reference gets a transform node with the default matrix.
        if (core) {
            current = makeNode(core);
            addChild(parent, current);
        }
    }

    switch (type) {
    case CADPart::Solid:
        addSolidRepresentation(current, representation, partEntry, part);
        break;
    case CADPart::Assembly:
        addRepresentationEntry(current, representation, partEntry, part);
        break;
    default:  // minimal, wire, sheet and general parts carry no loadable representation
        break;
    }
}

// Leaves the matrix as passed in when the transform is null, malformed or of another type, so the
// caller must supply an initialised one.
void PLMXMLProductStructure::fillMatrix(const CADTransform* transform, osg::Matrix& matrix) {
    if (!transform) return;
    const auto& values = transform->getValues();
    float* m = matrix.getValues();
    switch (transform->getType()) {
    case CADTransform::Rotate:
    case CADTransform::General3:
        if (values.size() != 9) return;
        // k = 5 writes values[5] to (2, 1): the values come in runs of three that share the second
        // index.
        for (int k = 0; k < 9; ++k) matrix.set(k % 3, k / 3, values[k]);
        for (int i = 0; i < 3; ++i) {
            matrix.set(3, i, 0.f);
            matrix.set(i, 3, 0.f);
        }
        matrix.set(3, 3, 1.f);
        break;
    case CADTransform::Translate:
        if (values.size() != 3 || !millimetresAreFinite(values.data())) return;
        // 0.25 m becomes 250 mm in one of the elements 12 to 14; the other elements keep what the
        // caller passed.
        for (int i = 0; i < 3; ++i) m[12 + i] = values[i] * unitFactor;
        break;
    case CADTransform::Scale:
        if (values.size() != 1) return;
        for (int i = 0; i < 3; ++i) matrix.set(i, i, values[0]);
        break;
    case CADTransform::General:
        // The count is tested first, so that data() + 12 points at three existing values.
        if (values.size() != 16 || !millimetresAreFinite(values.data() + 12)) return;
        // Only elements 12 to 14 are lengths: 2.5 there becomes 2500, while element 15 and the
        // rest are copied unchanged.
        for (int k = 0; k < 16; ++k) m[k] = (k >= 12 && k <= 14) ? values[k] * unitFactor : values[k];
        break;
    default:
        break;
    }
}

}  // namespace Visualization
}  // namespace Kelo

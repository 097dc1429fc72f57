// The instance walk: top-level instances down through their parts' instances, an occurrence on
// an instance's path overriding its transform and material.
#include "visualization/PlacementWalk.h"

#include "xml/cad/CADDocument.h"
#include "xml/cad/CADInstance.h"
#include "xml/cad/CADMaterial.h"
#include "xml/cad/CADOccurrence.h"
#include "xml/cad/CADPart.h"
#include "xml/cad/CADProductDef.h"
#include "xml/cad/CADProductView.h"

#include <algorithm>
#include <utility>

namespace Kelo {
namespace Visualization {

using namespace XML::CAD;

bool PlacementWalk::InstancePath::contains(const CADInstance* instance) const {
    return std::any_of(steps.begin(), steps.end(),
                       [instance](const InstanceStep& step) { return step.instance == instance; });
}

// Ids and steps grow and shrink together, so the same position in both lists describes the same
// instance. The id is taken before `step` is moved from.
void PlacementWalk::InstancePath::push(InstanceStep step) {
    instanceIds.push_back(step.instance->getId());
    steps.push_back(std::move(step));
}

void PlacementWalk::InstancePath::pop() {
    steps.pop_back();
    instanceIds.pop_back();
}

// Walks depth first with the path itself as the stack: a turn of the inner loop takes the next
// reference of the deepest part or, when none is left, closes that part. `roots` must hold no
// null, since enterInstance reads the instance at once.
void PlacementWalk::walkInstances(const std::vector<CADInstance*>& roots) {
    sink.enterGroup();
    static const std::string topLevel;
    for (CADInstance* root : roots) {
        if (!enterInstance(root, topLevel)) continue;
        while (!instancePath.empty()) {
            InstanceStep& step = instancePath.back();
            const std::vector<std::string>& instanceRefs = step.part->getInstanceRefs();
            if (step.nextInstance < instanceRefs.size()) {
                // The counter moves on before the instance is entered, so a reference that is left
                // out is not tried again.
                const std::string& reference = instanceRefs[step.nextInstance++];
                CADInstance* next = resolve<CADInstance>(reference, "instance", "it is left out",
                                                         [&] { return document.findInstance(reference); });
                if (next) enterInstance(next, step.name);  // `step` may move when the path grows
                continue;
            }
            // Closes the placement that enterInstance left open, once everything below it has gone
            // to the sink.
            instancePath.pop();
            sink.leavePlacement();
        }
    }
    sink.leaveGroup();
}

// Returns true when the instance stays on the path for its part's instances to be walked; on
// false, the path and the sink's nesting are as they were before the call. `enclosingName` may
// refer to a name held on the path, so it must be read only before the push.
bool PlacementWalk::enterInstance(CADInstance* instance, const std::string& enclosingName) {
    const std::string& id = instance->getId();
    // An instance that places itself again, directly or further down, is left out like an
    // instance that does not resolve: the assembly would otherwise never end.
    if (instancePath.contains(instance)) return false;
    if (!mayPlace("Instance", "instance", id, instancePath.size())) return false;

    // Built before the push, while the last step is still the enclosing instance: the key of the
    // path a, b is the key of a extended by b.
    const CADOccurrenceIndex::PathKey key =
        CADOccurrenceIndex::extendPathKey(instancePath.empty() ? CADOccurrenceIndex::emptyPathKey
                                                               : instancePath.back().key,
                                          id);
    const std::string& partRef = instance->getPartRef();
    CADPart* part = resolve<CADPart>(partRef, "part", "its instance places nothing",
                                     [&] { return document.findPart(partRef); });
    // The part-level name: the part's own; else, below the top level, the name (or id) of the
    // instance that places it; else the part's id.
    std::string name;
    // For an unnamed part P7 placed by an unnamed instance I3, the result is P7 at the top level
    // and I3 below it. An unresolved part leaves the name empty.
    if (part) {
        if (!part->getName().empty())
            name = part->getName();
        else if (enclosingName.empty())
            name = part->getId();
        else
            name = instance->getName().empty() ? id : instance->getName();
    }
    instancePath.push(InstanceStep{instance, key, part, 0, std::move(name)});
    InstanceStep& step = instancePath.back();

    Placement placement;
    // Needs the instance on the path already, because the lookup uses the path's last key and all
    // its ids.
    const CADOccurrence* occurrence = findMatchingOccurrence(*instance);
    // The occurrence's transform reference overrides the instance's.
    const std::string* transformRef = nullptr;
    if (occurrence && !occurrence->getTransformRef().empty())
        transformRef = &occurrence->getTransformRef();
    else if (!instance->getTransformRef().empty())
        transformRef = &instance->getTransformRef();
    if (transformRef) {
        placement.transform = PlacementTransform::Shared;
        placement.transformRef = transformRef;
        placement.transformElement = resolveTransform(*transformRef);
        // The transform of an unnamed instance takes the part's name instead.
        if (!instance->getName().empty()) {
            placement.transformName = &instance->getName();
        } else if (const CADPart* namedPart = document.findPartById(instance->getPartRef())) {
            placement.transformName = &namedPart->getName();
        }
    }
    // So does its material reference.
    if (occurrence && !occurrence->getMaterialRef().empty())
        placement.materialRef = &occurrence->getMaterialRef();
    else if (!instance->getMaterialRef().empty())
        placement.materialRef = &instance->getMaterialRef();
    if (const std::string* materialRef = placement.materialRef)
        placement.material = resolve<const CADMaterial>(*materialRef, "material", "its defaults are used",
                                                        [&] { return document.findMaterial(*materialRef); });
    placement.entryElement = part;
    placement.label = &step.name;
    sink.enterPlacement(placement);

    // Without a part the placement still reaches the sink with its transform and material, but it
    // is closed here, as there is nothing to walk below it.
    if (!part) {
        instancePath.pop();
        sink.leavePlacement();
        return false;
    }
    entryTaken = false;
    const bool hasRepresentations = placeRepresentations(*part, step.name);
    // A part that is neither shown by representations nor made of instances shows its revision's
    // rendering files.
    const auto placesInstances = [&] {
        const std::vector<std::string>& instanceRefs = part->getInstanceRefs();
        // References that resolve to nothing do not count, so a part listing only such references
        // can still show its revision's files.
        return std::any_of(instanceRefs.begin(), instanceRefs.end(),
                           [&](const std::string& reference) { return document.findInstance(reference) != nullptr; });
    };
    if (dataSetGeometry && !hasRepresentations && !part->getRevisionRef().empty() && !placesInstances())
        placeDataSetGeometry(document.findRevision(part->getRevisionRef()), step.name);
    return true;
}

// The view's occurrences take precedence; the instance's product definition is asked only when the
// view gives no match. The path must not be empty.
CADOccurrence* PlacementWalk::findMatchingOccurrence(const CADInstance& instance) const {
    const CADOccurrenceIndex::PathKey pathKey = instancePath.back().key;
    if (occurrenceView) {
        if (CADOccurrence* found = occurrenceView->findFirstOccurrence(pathKey, instancePath.ids())) return found;
    }
    const CADProductDef* productDef = instance.getProductDef();
    return productDef ? productDef->findFirstOccurrence(pathKey, instancePath.ids()) : nullptr;
}

}  // namespace Visualization
}  // namespace Kelo

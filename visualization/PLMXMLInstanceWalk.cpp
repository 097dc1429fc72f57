#include "visualization/PLMXMLProductStructure.h"

#include "platform/host/znLog.h"
#include "platform/osg/Transform.h"
#include "xml/cad/CADInstance.h"
#include "xml/cad/CADInstanceGraph.h"
#include "xml/cad/CADOccurrence.h"
#include "xml/cad/CADPart.h"
#include "xml/cad/CADProductDef.h"
#include "xml/cad/CADProductView.h"
#include "xml/cad/CADRepresentation.h"
#include "xml/cad/CADTransform.h"

#include <memory>
#include <unordered_set>

namespace Kelo {
namespace Visualization {

using namespace XML::CAD;

namespace {

/// Millimetres per metre: translations are written in metres, geometry is imported in millimetres.
constexpr float unitFactor = 1000.0f;

osg::NodePtr makeNode(const osg::NodeCorePtr& core) {
    osg::NodePtr node = osg::Node::create();
    osg::beginEditCP(node);
    node->setCore(core);
    osg::endEditCP(node);
    return node;
}

void addChild(const osg::NodePtr& parent, const osg::NodePtr& child) {
    osg::beginEditCP(parent);
    parent->addChild(child);
    osg::endEditCP(parent);
}

void nameNode(const osg::NodePtr& node, const std::string& name) {
    osg::beginEditCP(node);
    osg::setName(node, name);
    osg::endEditCP(node);
}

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
        currentName.clear();
        addInstance(graphNode, document.findInstance(reference), entry);
    }
}

CADOccurrence* PLMXMLProductStructure::findMatchingOccurrence(CADInstance* instance) const {
    if (CADProductView* view = document.getActiveProductView()) {
        const auto found = view->findOccurrences(instancePath);
        if (!found.empty()) return found.front();
    }
    if (CADProductDef* productDef = instance->getProductDef()) {
        const auto found = productDef->findOccurrences(instancePath);
        if (!found.empty()) return found.front();
    }
    return nullptr;
}

void PLMXMLProductStructure::addInstance(const osg::NodePtr& parent, CADInstance* instance,
                                         StructureEntry* entry) {
    const osg::NodePtr materialOnEntry = currentMaterialNode;
    try {
        enterInstance(parent, instance, entry);
        while (!openParts.empty()) {
            PartVisit& visit = openParts.back();
            if (visit.nextInstance < visit.instanceRefs.size()) {
                currentName = visit.partName;
                CADInstance* next = document.findInstance(visit.instanceRefs[visit.nextInstance++]);
                const osg::NodePtr partNode = visit.partNode;  // `visit` may move when the stack grows
                enterInstance(partNode, next, visit.partEntry);
                continue;
            }
            // Everything below the part exists: only now does the part node join its parent.
            addChild(visit.parent, visit.partNode);
            const osg::NodePtr enclosing = visit.enclosingMaterialNode;
            openParts.pop_back();
            leaveInstance(enclosing);
        }
    } catch (...) {
        openParts.clear();
        instancePath.clear();
        instancesOnPath.clear();
        currentMaterialNode = materialOnEntry;
        throw;
    }
}

void PLMXMLProductStructure::enterInstance(const osg::NodePtr& parent, CADInstance* instance,
                                           StructureEntry* entry) {
    if (!instance) return;
    const std::string& id = instance->getId();
    // An instance that places itself again, directly or further down, is left out like an
    // instance that does not resolve: the assembly would otherwise never end.
    if (instancesOnPath.count(id) != 0) return;
    if (instancePath.size() >= maxNestingDepth) {
        if (!depthReported) {
            depthReported = true;
            znLog::error("Instance '%s' in '%s' is nested deeper than %u instances; it is left out with "
                         "everything below it, as is every other instance nested that deep.",
                         id.c_str(), filePath.c_str(), maxNestingDepth);
        }
        return;
    }

    instancePath.push_back(id);
    instancesOnPath.insert(id);
    const osg::NodePtr enclosingMaterialNode = currentMaterialNode;

    CADOccurrence* occurrence = findMatchingOccurrence(instance);
    osg::NodePtr current = parent;

    const std::string transformRef = occurrence && !occurrence->getTransformRef().empty()
                                         ? occurrence->getTransformRef()
                                         : instance->getTransformRef();
    if (!transformRef.empty()) {
        auto cached = transformCache.find(transformRef);
        if (cached == transformCache.end())
            cached = transformCache.emplace(transformRef, makeTransformCore(document.findTransform(transformRef))).first;
        osg::NodePtr transformNode = makeNode(cached->second);
        if (!instance->getName().empty()) {
            nameNode(transformNode, instance->getName());
        } else if (CADPart* namedPart = document.findPartById(instance->getPartRef())) {
            nameNode(transformNode, namedPart->getName());
        }
        addChild(parent, transformNode);
        current = transformNode;
    }

    if ((occurrence && !occurrence->getMaterialRef().empty()) || !instance->getMaterialRef().empty())
        addMaterialNode(current, instance, occurrence);

    if (!currentName.empty()) currentName = instance->getName().empty() ? id : instance->getName();

    CADPart* part = document.findPart(instance->getPartRef());
    if (!part) {
        leaveInstance(enclosingMaterialNode);
        return;
    }
    addPart(current, part, entry);
    openParts.back().enclosingMaterialNode = enclosingMaterialNode;
}

void PLMXMLProductStructure::leaveInstance(const osg::NodePtr& enclosingMaterialNode) {
    instancesOnPath.erase(instancePath.back());
    instancePath.pop_back();
    currentMaterialNode = enclosingMaterialNode;
}

void PLMXMLProductStructure::addPart(const osg::NodePtr& parent, CADPart* part, StructureEntry* entry) {
    const unsigned int partId = static_cast<unsigned int>(entries.size());
    auto newEntry = std::make_unique<StructureEntry>(part);
    entries.push_back(newEntry.get());
    StructureEntry* partEntry = newEntry.release();
    entry->addChildId(partId);

    osg::NodePtr partNode = makeNode(osg::Transform::create());
    if (!part->getName().empty())
        currentName = part->getName();
    else if (currentName.empty())
        currentName = part->getId();
    const std::string partName = currentName;
    nameNode(partNode, partName);
    partEntry->setNode(partNode);

    for (const std::string& reference : part->getRepresentationRefs()) {
        currentName = partName;
        addRepresentation(partNode, document.findRepresentation(reference), partEntry, part);
    }
    openParts.push_back(PartVisit{parent, partNode, partEntry, partName, part->getInstanceRefs(), 0, osg::NodePtr()});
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
    struct Expansion {
        const CADRepresentation* compound;
        std::size_t next;
    };
    std::vector<Expansion> expansions{{representation, 0}};
    std::unordered_set<const CADRepresentation*> expanding{representation};
    while (!expansions.empty()) {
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
            expansions.push_back(Expansion{member, 0});
        }
    }
}

void PLMXMLProductStructure::placeRepresentation(const osg::NodePtr& parent, CADRepresentation* representation,
                                                 StructureEntry* partEntry, CADPart* part) {
    osg::NodePtr current = parent;
    const std::string& transformRef = representation->getTransformRef();
    if (!transformRef.empty()) {
        osg::TransformPtr core;
        const auto cached = transformCache.find(transformRef);
        if (cached != transformCache.end())
            core = cached->second;
        else if (const CADTransform* transform = document.findTransform(transformRef))
            core = makeTransformCore(transform);  // not shared: only instances fill the cache
        if (core) {
            current = makeNode(core);
            addChild(parent, current);
        }
    }

    switch (part->getType()) {
    case CADPart::Solid:
        addSolidRepresentation(current, representation, partEntry);
        break;
    case CADPart::Assembly:
        addRepresentationEntry(current, representation, partEntry);
        break;
    default:  // minimal, wire, sheet and general parts carry no loadable representation
        break;
    }
}

void PLMXMLProductStructure::fillMatrix(const CADTransform* transform, osg::Matrix& matrix) {
    if (!transform) return;
    const std::vector<float> values = transform->getValues();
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
        if (values.size() != 3) return;
        for (int i = 0; i < 3; ++i) m[12 + i] = values[i] * unitFactor;
        break;
    case CADTransform::Scale:
        if (values.size() != 1) return;
        for (int i = 0; i < 3; ++i) matrix.set(i, i, values[0]);
        break;
    case CADTransform::General:
        if (values.size() != 16) return;
        for (int k = 0; k < 16; ++k) m[k] = (k >= 12 && k <= 14) ? values[k] * unitFactor : values[k];
        break;
    default:
        break;
    }
}

}  // namespace Visualization
}  // namespace Kelo

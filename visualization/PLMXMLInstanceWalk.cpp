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

/// Undoes what one step pushed onto the walk's state, also when an error leaves the step.
template <class Undo>
class ScopeExit {
public:
    explicit ScopeExit(Undo undo) : undo(std::move(undo)) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit() { undo(); }

private:
    Undo undo;
};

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
    if (!instance) return;
    const std::string& id = instance->getId();
    // An instance that places itself again, directly or further down, is left out like an
    // instance that does not resolve: the assembly would otherwise never end.
    if (instancesOnPath.count(id) != 0) return;
    if (instancePath.size() >= maxNestingDepth) {
        if (!instanceDepthReported) {
            instanceDepthReported = true;
            znLog::error("Instance '%s' in '%s' is nested deeper than %u instances; it is left out with "
                         "everything below it, as is every other instance nested that deep.",
                         id.c_str(), filePath.c_str(), maxNestingDepth);
        }
        return;
    }

    instancePath.push_back(id);
    instancesOnPath.insert(id);
    const osg::NodePtr enclosingMaterialNode = currentMaterialNode;
    const ScopeExit leave([this, &enclosingMaterialNode] {
        instancesOnPath.erase(instancePath.back());
        instancePath.pop_back();
        currentMaterialNode = enclosingMaterialNode;
    });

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

    if (CADPart* part = document.findPart(instance->getPartRef())) addPart(current, part, entry);
}

void PLMXMLProductStructure::addPart(const osg::NodePtr& parent, CADPart* part, StructureEntry* entry) {
    if (!part) return;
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
    for (const std::string& reference : part->getInstanceRefs()) {
        currentName = partName;
        addInstance(partNode, document.findInstance(reference), partEntry);
    }
    addChild(parent, partNode);
}

void PLMXMLProductStructure::addRepresentation(const osg::NodePtr& parent, CADRepresentation* representation,
                                               StructureEntry* partEntry, CADPart* part) {
    if (!representation) return;

    const auto& compoundRefs = representation->getCompoundRefs();
    if (!compoundRefs.empty()) {
        // A compound representation that contains itself, directly or further down, is expanded once.
        if (compoundsOnPath.count(representation) != 0) return;
        if (compoundsOnPath.size() >= maxNestingDepth) {
            if (!compoundDepthReported) {
                compoundDepthReported = true;
                znLog::error("Representation '%s' in '%s' is nested deeper than %u compound representations; "
                             "it is left out, as is every other representation nested that deep.",
                             representation->getId().c_str(), filePath.c_str(), maxNestingDepth);
            }
            return;
        }
        compoundsOnPath.insert(representation);
        const ScopeExit leave([this, representation] { compoundsOnPath.erase(representation); });
        for (const std::string& reference : compoundRefs)
            addRepresentation(parent, document.findRepresentation(reference), partEntry, part);
        return;
    }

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

    switch (static_cast<int>(part->getType())) {
    case static_cast<int>(CADPart::Solid):
        addSolidRepresentation(current, representation, partEntry);
        break;
    case static_cast<int>(CADPart::Assembly):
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
    switch (static_cast<int>(transform->getType())) {
    case static_cast<int>(CADTransform::Rotate):
    case static_cast<int>(CADTransform::General3):
        if (values.size() != 9) return;
        for (int k = 0; k < 9; ++k) matrix.set(k % 3, k / 3, values[k]);
        for (int i = 0; i < 3; ++i) {
            matrix.set(3, i, 0.f);
            matrix.set(i, 3, 0.f);
        }
        matrix.set(3, 3, 1.f);
        break;
    case static_cast<int>(CADTransform::Translate):
        if (values.size() != 3) return;
        for (int i = 0; i < 3; ++i) m[12 + i] = values[i] * unitFactor;
        break;
    case static_cast<int>(CADTransform::Scale):
        if (values.size() != 1) return;
        for (int i = 0; i < 3; ++i) matrix.set(i, i, values[0]);
        break;
    case static_cast<int>(CADTransform::General):
        if (values.size() != 16) return;
        for (int k = 0; k < 16; ++k) m[k] = (k >= 12 && k <= 14) ? values[k] * unitFactor : values[k];
        break;
    default:
        break;
    }
}

}  // namespace Visualization
}  // namespace Kelo

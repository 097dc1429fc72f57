/*
 * Turns the events of a document walk into a scene graph and matching structure entries. Each
 * placement hangs under the part node of the one entered before it, or under the current group
 * node when none is open: an optional transform node first, then an optional material node and the
 * part node side by side below it. A stack of open placements carries the part node, its entry and
 * the surrounding material from one event to the next. The calls must therefore nest: rootEntry,
 * then a group, then placements, with geometry placed while its placement is still on top of the
 * stack.
 */
#include "visualization/PLMXMLSceneBuilder.h"

#include "platform/host/znLog.h"
#include "platform/host/znMaterials.h"
#include "platform/host/znNodeUtils.h"
#include "platform/osg/MaterialGroup.h"
#include "visualization/NodeEditing.h"
#include "visualization/PLMXMLProductStructure.h"
#include "visualization/PlacementWalk.h"
#include "xml/cad/CADDataSet.h"
#include "xml/cad/CADInstance.h"
#include "xml/cad/CADMaterial.h"
#include "xml/cad/CADOccurrence.h"
#include "xml/cad/CADRepresentation.h"

#include <type_traits>
#include <utility>

namespace Kelo {
namespace Visualization {

using namespace XML::CAD;

// The transform cache keeps views of these texts: they must be the document's own, not copies.
static_assert(std::is_reference_v<decltype(std::declval<const CADInstance&>().getTransformRef())> &&
                  std::is_reference_v<decltype(std::declval<const CADOccurrence&>().getTransformRef())>,
              "transform references must be answered by reference");

namespace {

osg::TransformPtr makeTransformCore(const osg::Matrix& matrix) {
    osg::TransformPtr core = osg::Transform::create();
    osg::beginEditCP(core);
    core->setMatrix(matrix);
    osg::endEditCP(core);
    return core;
}

// Relies on a new matrix being the identity, because fillMatrix leaves it untouched for a null
// transform or a wrong count of numbers. A translation of 0.5, 0, 2 metres gives a core that moves
// by 500, 0, 2000 millimetres.
osg::TransformPtr makeTransformCore(const CADTransform* transform) {
    osg::Matrix matrix;
    PlacementWalk::fillMatrix(transform, matrix);
    return makeTransformCore(matrix);
}

/// Formats whose files the host's geometry loader reads (compared exactly, letter case included);
/// "VRML" is the name data sets give "WRL".
bool isLoadableFormat(const std::string& format) {
    return format == "WRL" || format == "OSB" || format == "JT" || format == "VRML";
}

/// A colour list of exactly red, green and blue; any other list gives the channel's default.
osg::Color3f colourOf(const std::vector<float>& values, const osg::Color3f& fallback) {
    if (values.size() != 3) return fallback;
    return osg::Color3f(values[0], values[1], values[2]);
}

}  // namespace

// The structure is kept by reference and must outlive the builder. The root exists from here on,
// before any entry stands for it.
PLMXMLSceneBuilder::PLMXMLSceneBuilder(PLMXMLProductStructure& structure) : structure(structure) {
    root = osg::Node::create();
    osg::beginEditCP(root);
    root->setCore(osg::Transform::create());
    names.setName(root, PLMXMLProductStructure::fileNamePart(structure.filePath));
    osg::endEditCP(root);
}

// Must come before the first placement that has a part: top-level entries add their ids to this
// record without a null check.
void PLMXMLSceneBuilder::rootEntry(CADBase* element) {
    rootEntryRecord = structure.appendEntry(element);
    rootEntryRecord->setNode(root);
}

// Unlike a part node, the group joins the root at once, so the root keeps it after leaveGroup
// drops this pointer.
void PLMXMLSceneBuilder::enterGroup() {
    groupNode = makeNode(osg::Transform::create());
    addChild(root, groupNode);
}

void PLMXMLSceneBuilder::leaveGroup() {
    groupNode = osg::NodePtr();
}

// The element is read only when the text is new to the cache; later calls with the same text get
// the first core, whatever element they pass. The text must outlive the cache, which keeps a view
// of it.
const osg::TransformPtr& PLMXMLSceneBuilder::sharedTransformCore(const std::string& reference,
                                                                 const CADTransform* transform) {
    return transformCache.at(transformCache.findOrAdd(reference, [&] { return makeTransformCore(transform); }));
}

// Builds from the top down but leaves the part node detached until leavePlacement. The placement
// above must have a part, since its part node is the parent used here.
void PLMXMLSceneBuilder::enterPlacement(const Placement& placement) {
    const osg::NodePtr parent = open.empty() ? groupNode : open.back().partNode;
    StructureEntry* parentEntry = open.empty() ? rootEntryRecord : open.back().entry;
    // Without a transform of its own, the placement hangs its material and part nodes directly on
    // the parent.
    osg::NodePtr current = parent;

    if (placement.transform != PlacementTransform::None) {
        const osg::TransformPtr core = placement.transform == PlacementTransform::Shared
                                           ? sharedTransformCore(*placement.transformRef, placement.transformElement)
                                           : makeTransformCore(*placement.matrix);
        osg::NodePtr transformNode = osg::Node::create();
        osg::beginEditCP(transformNode);
        transformNode->setCore(core);
        if (placement.transformName) names.setName(transformNode, *placement.transformName);
        osg::endEditCP(transformNode);
        addChild(parent, transformNode);
        current = std::move(transformNode);
    }

    // Saved before addMaterialNode replaces it, so that leavePlacement can restore it. A placement
    // without a material reference keeps the enclosing material in force.
    osg::NodePtr enclosingMaterialNode = currentMaterialNode;
    if (placement.materialRef) addMaterialNode(current, placement.material);

    if (!placement.entryElement) {
        // Pushed even without a part, so that leavePlacement has an entry to pop for every
        // placement entered.
        open.push_back(OpenPlacement{current, osg::NodePtr(), nullptr, std::move(enclosingMaterialNode)});
        return;
    }
    // The count has to be read before the append: with 5 entries present, the new one is known to
    // its parent as 5.
    const unsigned int id = structure.getEntryCount();
    StructureEntry* entry = structure.appendEntry(placement.entryElement);
    parentEntry->addChildId(id);
    osg::NodePtr partNode = osg::Node::create();
    osg::beginEditCP(partNode);
    partNode->setCore(osg::Transform::create());
    names.setName(partNode, *placement.label);
    osg::endEditCP(partNode);
    entry->setNode(partNode);
    // The entry pointer stays in use while deeper placements append more entries, so an append
    // must not move existing ones.
    open.push_back(OpenPlacement{current, std::move(partNode), entry, std::move(enclosingMaterialNode)});
}

void PLMXMLSceneBuilder::leavePlacement() {
    OpenPlacement& placement = open.back();
    // Everything below the part exists: only now does the part node join its parent.
    if (placement.partNode) addChild(placement.parent, placement.partNode);
    // The placement refers into the stack, so its material node is moved out before the pop
    // destroys it.
    currentMaterialNode = std::move(placement.enclosingMaterialNode);
    open.pop_back();
}

void PLMXMLSceneBuilder::placeGeometry(const GeometryPlacement& geometry) {
    const OpenPlacement& placement = open.back();
    osg::NodePtr current = placement.partNode;
    if (geometry.transformRef) {
        // A core that instances share under the text, else one of its own from the element; a
        // text that names no element and that no instance used gives no node.
        osg::TransformPtr core;
        if (const osg::TransformPtr* cached = transformCache.find(*geometry.transformRef))
            core = *cached;
        else if (geometry.transformElement)
            core = makeTransformCore(geometry.transformElement);  // not shared: only instances fill the cache
        if (core) {
            // The node is always new, even where the core is shared, so each use has its own
            // position in the scene.
            current = makeNode(core);
            addChild(placement.partNode, current);
        }
    }

    switch (geometry.entry) {
    case GeometryEntry::None:
        return;
    case GeometryEntry::PlacementEntry: {
        // The placement's entry stands for the representation from now on.
        StructureEntry* entry = placement.entry;
        // The holder is set whether or not the file is loadable, and is null when no material is
        // in force.
        entry->setGeometryHolder(copyCurrentMaterialNode());
        entry->setElement(geometry.element);
        if (isLoadable(geometry.element)) structure.markForLoading(entry);
        osg::beginEditCP(current);
        // Without a transform node this is the part node itself, and the new name replaces the
        // label given in enterPlacement.
        names.setName(current, *geometry.name);
        osg::endEditCP(current);
        return;
    }
    case GeometryEntry::Own: {
        osg::NodePtr node = osg::Node::create();
        const unsigned int id = structure.getEntryCount();
        StructureEntry* entry = structure.appendEntry(geometry.element);
        entry->setNode(node);
        // The id goes to the placement's own entry, so the representation becomes a child of the
        // part in the structure.
        placement.entry->addChildId(id);
        if (isLoadable(geometry.element)) {
            structure.markForLoading(entry);
            entry->setGeometryHolder(copyCurrentMaterialNode());
        }
        osg::beginEditCP(node);
        node->setCore(osg::Transform::create());
        names.setName(node, *geometry.name);
        osg::endEditCP(node);
        addChild(current, node);
        return;
    }
    }
}

bool PLMXMLSceneBuilder::isLoadable(const CADBase* element) {
    // The walk places only the rendering files of data sets.
    const auto* representation = dynamic_cast<const CADRepresentation*>(element);
    if (!representation) return dynamic_cast<const CADExternalFile*>(element) != nullptr;
    // A representation without a location is passed over silently, before its format is looked at.
    if (representation->getLocation().empty()) return false;
    if (isLoadableFormat(representation->getFormat())) return true;
    // The set is keyed by element, so a representation placed 50 times is logged once, while two
    // elements of the same format are logged separately.
    if (unreadFormatsReported.insert(representation).second)
        znLog::error("Representation '%s' in '%s' is of the format '%s', which no loader reads; it is not loaded.",
                     representation->getId().c_str(), structure.filePath.c_str(),
                     representation->getFormat().c_str());
    return false;
}

osg::NodePtr PLMXMLSceneBuilder::copyCurrentMaterialNode() const {
    // Material nodes have no children: the copy is one node with a MaterialGroup core of its own.
    return currentMaterialNode ? osg::deepCloneTree(currentMaterialNode, std::vector<std::string>()) : osg::NodePtr();
}

// A null material still gets a node, unnamed and with the defaults of a new SimpleMaterial, and it
// hides the enclosing material.
void PLMXMLSceneBuilder::addMaterialNode(const osg::NodePtr& parent, const CADMaterial* material) {
    osg::NodePtr node = osg::Node::create();
    osg::MaterialGroupPtr group = osg::MaterialGroup::create();
    osg::SimpleMaterialPtr simpleMaterial = osg::SimpleMaterial::create();
    osg::beginEditCP(group);
    group->setMaterial(simpleMaterial);
    osg::endEditCP(group);
    osg::beginEditCP(node);
    node->setCore(group);
    osg::endEditCP(node);

    if (material) {
        // Node and material are given the same stored name, looked up once.
        const osg::NamePtr name = names.get(material->getMaterialName());
        osg::beginEditCP(node);
        znNodeUtils::setName(node, name, false, osg::NullFC);
        osg::endEditCP(node);
        osg::beginEditCP(simpleMaterial);
        znMaterials::setName(simpleMaterial, name, false);
        osg::endEditCP(simpleMaterial);
    }
    fillMaterial(material, simpleMaterial);

    addChild(parent, node);
    currentMaterialNode = node;
}

void PLMXMLSceneBuilder::fillMaterial(const CADMaterial* material, const osg::SimpleMaterialPtr& simpleMaterial) {
    if (!material || !simpleMaterial) return;
    const osg::Color3f black(0.f, 0.f, 0.f);
    const osg::Color3f grey(0.5f, 0.5f, 0.5f);
    osg::beginEditCP(simpleMaterial);
    simpleMaterial->setAmbient(colourOf(material->getAmbient(), black));
    simpleMaterial->setDiffuse(colourOf(material->getDiffuse(), grey));
    simpleMaterial->setEmission(colourOf(material->getEmissive(), black));
    simpleMaterial->setSpecular(colourOf(material->getSpecular(), black));
    // Alpha is opacity and the scene wants the opposite: an alpha of 0.25 becomes a transparency
    // of 0.75.
    simpleMaterial->setTransparency(1.0f - material->getAlpha());
    simpleMaterial->setShininess(material->getShininess());
    osg::endEditCP(simpleMaterial);
}

}  // namespace Visualization
}  // namespace Kelo

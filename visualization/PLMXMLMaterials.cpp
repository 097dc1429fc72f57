/*
 * Turns the material reference of an instance or occurrence into a material group node and makes
 * that node the current one for whatever is placed below. addMaterialNode picks the reference,
 * builds and names the node, and has fillMaterial copy the colours. Restoring the previous current
 * node is left to the walks that call it.
 */
#include "visualization/PLMXMLProductStructure.h"
#include "visualization/PLMXMLWalk.h"

#include "platform/host/znMaterials.h"
#include "platform/host/znNodeUtils.h"
#include "platform/osg/MaterialGroup.h"
#include "visualization/NodeEditing.h"
#include "xml/cad/CADInstance.h"
#include "xml/cad/CADMaterial.h"
#include "xml/cad/CADOccurrence.h"

namespace Kelo {
namespace Visualization {

using namespace XML::CAD;

namespace {

/// A colour list of exactly red, green and blue; any other list gives the channel's default.
osg::Color3f colourOf(const std::vector<float>& values, const osg::Color3f& fallback) {
    if (values.size() != 3) return fallback;
    return osg::Color3f(values[0], values[1], values[2]);
}

}  // namespace

// The node is added even when the reference names no material; it then keeps the default values of
// a new SimpleMaterial.
void PLMXMLProductStructure::addMaterialNode(const osg::NodePtr& parent, CADInstance* instance,
                                             CADOccurrence* occurrence) {
    osg::NodePtr node = osg::Node::create();

    static const std::string noReference;
    // A non-empty occurrence reference wins even if it does not resolve; the instance's is not
    // tried after it.
    const std::string& reference = occurrence && !occurrence->getMaterialRef().empty() ? occurrence->getMaterialRef()
                                   : instance                                          ? instance->getMaterialRef()
                                                                                       : noReference;
    const CADMaterial* material = document.findMaterial(reference);

    osg::MaterialGroupPtr group = osg::MaterialGroup::create();
    osg::SimpleMaterialPtr simpleMaterial = osg::SimpleMaterial::create();
    osg::beginEditCP(group);
    group->setMaterial(simpleMaterial);
    osg::endEditCP(group);
    osg::beginEditCP(node);
    node->setCore(group);
    osg::endEditCP(node);

    if (material) {
        const osg::NamePtr name = walk->nameTable.get(material->getMaterialName());
        osg::beginEditCP(node);
        znNodeUtils::setName(node, name, false, osg::NullFC);
        osg::endEditCP(node);
        osg::beginEditCP(simpleMaterial);
        znMaterials::setName(simpleMaterial, name, false);
        osg::endEditCP(simpleMaterial);
    }
    fillMaterial(material, simpleMaterial);

    addChild(parent, node);
    // Replaces the current node without saving it: callers keep the old one beforehand and put it
    // back on leaving.
    currentMaterialNode = node;
}

void PLMXMLProductStructure::fillMaterial(const CADMaterial* material, const osg::SimpleMaterialPtr& simpleMaterial) {
    if (!material || !simpleMaterial) return;
    const osg::Color3f black(0.f, 0.f, 0.f);
    const osg::Color3f grey(0.5f, 0.5f, 0.5f);
    osg::beginEditCP(simpleMaterial);
    simpleMaterial->setAmbient(colourOf(material->getAmbient(), black));
    // Diffuse falls back to grey, unlike the other channels, so a material without a usable
    // diffuse colour does not turn out black.
    simpleMaterial->setDiffuse(colourOf(material->getDiffuse(), grey));
    simpleMaterial->setEmission(colourOf(material->getEmissive(), black));
    simpleMaterial->setSpecular(colourOf(material->getSpecular(), black));
    // Alpha is opacity, so 0.25 becomes a transparency of 0.75; the value is not clamped here.
    simpleMaterial->setTransparency(1.0f - material->getAlpha());
    simpleMaterial->setShininess(material->getShininess());
    osg::endEditCP(simpleMaterial);
}

}  // namespace Visualization
}  // namespace Kelo

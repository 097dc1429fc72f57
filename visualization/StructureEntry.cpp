#include "visualization/StructureEntry.h"

#include <stdexcept>

namespace Kelo {
namespace Visualization {

StructureEntry::StructureEntry(XML::CAD::CADBase* element) : element(element) {}

void StructureEntry::addChildId(unsigned int id) {
    childIds.push_back(id);
}

unsigned int StructureEntry::getChildId(unsigned int childNum) const {
    if (childNum >= childIds.size()) throw std::runtime_error("childNum is out of range");
    return childIds[childNum];
}

void StructureEntry::activateGeometry(bool value) {
    if (!node || loadState != GeometryLoaded) return;
    // The loader inserts the geometry as the node's first child; the walk's own children follow it.
    osg::NodePtr geometry = node->getChild(0);
    if (!geometry) return;
    osg::beginEditCP(geometry, osg::AllFields);
    geometry->setActive(value);
    osg::endEditCP(geometry, osg::AllFields);
}

void StructureEntry::finishLoad() {
    active = true;
    activateGeometry(true);
    marked = false;
}

}  // namespace Visualization
}  // namespace Kelo

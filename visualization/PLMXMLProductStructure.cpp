#include "visualization/PLMXMLProductStructure.h"

#include "platform/osg/Transform.h"
#include "xml/cad/CADInstanceGraph.h"
#include "xml/cad/CADProductDef.h"

#include <exception>
#include <memory>

namespace Kelo {
namespace Visualization {

using namespace XML::CAD;

PLMXMLProductStructure::PLMXMLProductStructure() = default;

PLMXMLProductStructure::~PLMXMLProductStructure() = default;

bool PLMXMLProductStructure::load(const std::string& path) {
    filePath = path;
    try {
        document.load(path);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

osg::NodePtr PLMXMLProductStructure::build() {
    osg::NodePtr root = osg::Node::create();
    osg::beginEditCP(root);
    root->setCore(osg::Transform::create());
    osg::endEditCP(root);
    osg::beginEditCP(root);
    osg::setName(root, fileNamePart(filePath));
    osg::endEditCP(root);

    if (document.getNumProductDefs() == 0) return root;

    CADProductDef* productDef = document.getProductDef(0);
    auto rootEntry = std::make_unique<StructureEntry>(productDef);
    rootEntry->setNode(root);
    entries.push_back(rootEntry.get());
    StructureEntry* entry = rootEntry.release();

    if (!productDef) return root;
    for (unsigned int i = 0; i < productDef->getNumInstanceGraphs(); ++i)
        addInstanceGraph(root, productDef->getInstanceGraph(i), entry);
    return root;
}

std::string PLMXMLProductStructure::fileNamePart(const std::string& path) {
    const auto separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

}  // namespace Visualization
}  // namespace Kelo

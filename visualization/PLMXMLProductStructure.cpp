#include "visualization/PLMXMLProductStructure.h"
#include "visualization/PLMXMLWalk.h"

#include "platform/host/znFastGeometryLoader.h"
#include "platform/osg/Transform.h"
#include "xml/cad/CADInstanceGraph.h"
#include "xml/cad/CADInstance.h"
#include "xml/cad/CADPart.h"
#include "xml/cad/CADProductDef.h"
#include "xml/cad/CADProductView.h"
#include "xml/cad/CADRootElement.h"

#include <exception>
#include <unordered_set>

namespace Kelo {
namespace Visualization {

using namespace XML::CAD;

namespace {

/// True when an instance graph of the product definition has a root reference with a word in it.
bool namesRoots(const CADProductDef& productDef) {
    for (unsigned int i = 0; i < productDef.getNumInstanceGraphs(); ++i)
        for (const std::string& reference : productDef.getInstanceGraph(i)->getRootRefs())
            if (reference.find_first_not_of(" \t\n\r") != std::string::npos) return true;
    return false;
}

/// The instances that none of the parts places, in their order.
std::vector<CADInstance*> unplacedInstances(const CADDocument& document, const std::vector<CADInstance*>& instances,
                                            const std::vector<CADPart*>& parts) {
    std::unordered_set<const CADInstance*> placed;
    for (const CADPart* part : parts)
        for (const std::string& reference : part->getInstanceRefs())
            if (const CADInstance* instance = document.findInstance(reference)) placed.insert(instance);
    std::vector<CADInstance*> roots;
    for (CADInstance* instance : instances)
        if (!placed.count(instance)) roots.push_back(instance);
    return roots;
}

/// The elements of one kind among the children, in their order.
template <class Element>
std::vector<Element*> childrenOfKind(const CADBase& parent) {
    std::vector<Element*> found;
    for (CADBase* child : parent.getChildren())
        if (auto* element = dynamic_cast<Element*>(child)) found.push_back(element);
    return found;
}

}  // namespace

PLMXMLProductStructure::PLMXMLProductStructure() = default;

PLMXMLProductStructure::~PLMXMLProductStructure() = default;

bool PLMXMLProductStructure::load(const std::string& path) {
    filePath = path;
    fileDirectoryKnown = false;
    folderPolicy.reset();
    loader.reset();
    try {
        document.load(path);
    } catch (const XML::CAD::CADLoadError& error) {
        loadError = error;
        return false;
    } catch (const std::exception&) {
        loadError = XML::CAD::CADLoadError(XML::CAD::CADLoadError::Kind::OutOfMemory);
        return false;
    }
    return true;
}

osg::NodePtr PLMXMLProductStructure::build() {
    // The host's loader may read the files ahead as the walk names them.
    readsAhead = importReferencedFiles && znFastGeometryLoader::readsAhead();
    if (readsAhead) hostLoader().setGeometryByteLimit(loadedGeometryLimit - loadedGeometryBytes);
    return buildScene();
}

osg::NodePtr PLMXMLProductStructure::buildScene() {
    PLMXMLWalk state;
    walk = &state;
    struct Finish {
        PLMXMLWalk*& walk;
        TransformCoreCache& transformCache;
        // The cores belong to the nodes that use them: once the cache lets go, a core that the
        // host replaces goes at once, and the replacement can take its memory.
        ~Finish() {
            walk = nullptr;
            transformCache.clear();
        }
    } finish{walk, transformCache};

    osg::NodePtr root = osg::Node::create();
    osg::beginEditCP(root);
    root->setCore(osg::Transform::create());
    walk->nameTable.setName(root, fileNamePart(filePath));
    osg::endEditCP(root);

    CADProductDef* productDef = document.getProductDef(0);
    if (!productDef || !namesRoots(*productDef)) {
        buildWithoutNamedRoots(root, productDef);
        return root;
    }

    StructureEntry* entry = appendEntry(productDef);
    entry->setNode(root);

    walk->occurrenceView = document.getActiveProductView();
    for (unsigned int i = 0; i < productDef->getNumInstanceGraphs(); ++i)
        addInstanceGraph(root, productDef->getInstanceGraph(i), entry);
    return root;
}

void PLMXMLProductStructure::buildWithoutNamedRoots(const osg::NodePtr& root, CADProductDef* productDef) {
    CADRootElement* rootElement = document.getRootElement();
    walk->dataSetGeometry = true;
    StructureEntry* entry = nullptr;
    if (productDef) {
        entry = appendEntry(productDef);
        entry->setNode(root);
    }

    // The product view: the product definition's first, else the first below the document's root.
    const CADProductView* view = nullptr;
    if (productDef) {
        const std::vector<CADProductView*> views = childrenOfKind<CADProductView>(*productDef);
        if (!views.empty()) view = views.front();
    }
    if (!view && rootElement && !rootElement->getProductViews().empty()) view = rootElement->getProductViews().front();
    if (view && addProductView(root, *view, entry, rootElement)) return;

    // Each instance graph, from the instances that none of its parts places.
    if (productDef) {
        walk->occurrenceView = document.getActiveProductView();
        for (unsigned int i = 0; i < productDef->getNumInstanceGraphs(); ++i) {
            const CADInstanceGraph& graph = *productDef->getInstanceGraph(i);
            addInstanceGraphRoots(
                root, unplacedInstances(document, childrenOfKind<CADInstance>(graph), childrenOfKind<CADPart>(graph)),
                entry);
        }
        return;
    }

    // The instances and parts below the document's root, as one instance graph.
    if (!rootElement) return;
    const std::vector<CADInstance*> roots = unplacedInstances(document, rootElement->getInstances(),
                                                              rootElement->getParts());
    if (roots.empty()) return;
    entry = appendEntry(rootElement);
    entry->setNode(root);
    addInstanceGraphRoots(root, roots, entry);
}

std::string PLMXMLProductStructure::fileNamePart(const std::string& path) {
    const auto separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

}  // namespace Visualization
}  // namespace Kelo

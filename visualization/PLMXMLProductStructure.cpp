#include "visualization/PLMXMLProductStructure.h"

#include "platform/osg/Transform.h"
#include "xml/cad/CADInstanceGraph.h"
#include "xml/cad/CADProductDef.h"

#include <exception>

namespace Kelo {
namespace Visualization {

using namespace XML::CAD;

PLMXMLProductStructure::PLMXMLProductStructure() = default;

PLMXMLProductStructure::~PLMXMLProductStructure() {
    // The order of the base: each cached node loses its counted reference before any entry
    // goes; then the entries go in id order, from this builder's own store.
    while (!geometryCache.empty()) geometryCache.erase(geometryCache.begin());
    std::size_t stored = 0;
    for (StructureEntry*& entry : entries) {
        if (stored < storedEntries && entry == &storedEntry(stored)) {
            entry = nullptr;
            ++stored;
        }
    }
    entries.clear();
    entryBlocks.clear();
}

bool PLMXMLProductStructure::load(const std::string& path) {
    filePath = path;
    fileDirectoryKnown = false;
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
    nameTable.setName(root, fileNamePart(filePath));
    osg::endEditCP(root);

    if (document.getNumProductDefs() == 0) return root;

    CADProductDef* productDef = document.getProductDef(0);
    StructureEntry* entry = appendEntry(productDef);
    entry->setNode(root);

    if (!productDef) return root;
    indexedDefinition = productDef;
    occurrencePaths.build(document, document.getActiveProductView(), productDef);
    for (unsigned int i = 0; i < productDef->getNumInstanceGraphs(); ++i)
        addInstanceGraph(root, productDef->getInstanceGraph(i), entry);
    releaseWalkState();
    return root;
}

void PLMXMLProductStructure::releaseWalkState() {
    // The cores belong to the nodes that use them: once the cache lets go, a core that the host
    // replaces goes at once, and the replacement can take its memory.
    transformCache.clear();
    std::deque<PartFacts>().swap(partFacts);
    std::vector<std::pair<const XML::CAD::CADPart*, PartFacts*>>().swap(partFactsTable);
    occurrencePaths = OccurrencePathIndex();
    indexedDefinition = nullptr;
}

std::string PLMXMLProductStructure::fileNamePart(const std::string& path) {
    const auto separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

}  // namespace Visualization
}  // namespace Kelo

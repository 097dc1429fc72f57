#pragma once
// A product structure whose entries and nodes a test puts together by hand, with a loader that
// does what the representation loader does to an entry: nothing to load gives Loaded, a pending
// geometry file gives a new first child of the node, GeometryLoaded and the end of the attempt.
#include "platform/osg/Node.h"
#include "platform/osg/Transform.h"
#include "visualization/CADProductStructure.h"

#include <string>
#include <vector>

namespace Kelo {
namespace Visualization {
namespace Testing {

class HandBuiltStructure : public CADProductStructure {
public:
    osg::NodePtr build() override { return entries.empty() ? osg::NodePtr() : entries[0]->getNode(); }
    bool load(const std::string& path) override {
        filePath = path;
        return true;
    }

    void loadEntryGeometry(StructureEntry* entry) override {
        loaded.push_back(entry);
        if (!entry) return;
        if (entry->getLoadState() == NotLoaded) {
            entry->setLoadState(Loaded);
            return;
        }
        if (entry->getLoadState() != GeometryNotLoaded) return;
        if (entry->getNode()) {
            osg::NodePtr geometry = osg::Node::create();
            osg::setName(geometry, "geometry");
            osg::beginEditCP(entry->getNode());
            entry->getNode()->insertChild(0, geometry);
            osg::endEditCP(entry->getNode());
            entry->setLoadState(GeometryLoaded);
        }
        entry->finishLoad();
    }

    /// Appends an entry (below `parent` unless it is `noParent`) and answers its id.
    unsigned int addEntry(unsigned int parent, const osg::NodePtr& node = osg::NodePtr(),
                          XML::CAD::CADBase* element = nullptr) {
        const unsigned int id = getEntryCount();
        if (parent != noParent) entries[parent]->addChildId(id);
        appendEntry(element)->setNode(node);
        return id;
    }
    /// An id slot without a record.
    void addEmptySlot() { entries.push_back(nullptr); }

    StructureEntry& entry(unsigned int id) { return *entries[id]; }
    void cacheGeometry(const std::string& path, const osg::NodePtr& node) {
        auto& file = geometryCache.fileFor(path);
        file.tried = true;
        file.node = osg::RefPtr<osg::NodePtr>(node);
    }

    static constexpr unsigned int noParent = ~0u;
    std::vector<StructureEntry*> loaded;
};

/// A node with a name (none when `name` is null) and, optionally, a core.
inline osg::NodePtr makeNode(const char* name, const osg::NodeCorePtr& core = osg::NodeCorePtr()) {
    osg::NodePtr node = osg::Node::create();
    osg::beginEditCP(node);
    if (core) node->setCore(core);
    osg::endEditCP(node);
    if (name) osg::setName(node, name);
    return node;
}

}  // namespace Testing
}  // namespace Visualization
}  // namespace Kelo

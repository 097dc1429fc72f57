#pragma once
#include "platform/host/HostConfig.h"
#include "platform/osg/Node.h"

#include <vector>

/// The host's handle of a selected node.
class ZN_API znNodePtr {
public:
    znNodePtr() = default;
    explicit znNodePtr(const osg::NodePtr& node) : node(node) {}
    const osg::NodePtr& getNode() const { return node; }

private:
    osg::NodePtr node;
};

/// The host's scene: a root node (with a child holding the scene's material pool), the
/// user's selection of root nodes, and scene updates.
class ZN_API znScenegraph {
public:
    static osg::NodePtr getRoot();
    static std::vector<znNodePtr> getSelectedRootNodes();
    static void setSelectedRootNodes(const std::vector<znNodePtr>& selection);
    /// Refreshes the views; counted in updateCalls().
    static void update(bool redraw);
    static int updateCalls();
};

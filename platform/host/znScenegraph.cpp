/*
 * Owns the scene's root, the selection and a count of update requests in one static state. The
 * root is built on first request, with its material pool already below it, and is then shared by
 * all callers until resetScene replaces it.
 */
#include "platform/host/znScenegraph.h"

#include "platform/host/HostState.h"
#include "platform/osg/MaterialPool.h"

namespace {
struct SceneState {
    osg::NodePtr root;
    std::vector<znNodePtr> selection;
    int updates = 0;
};
SceneState& scene() {
    static SceneState s;
    return s;
}

/// A scene root with one child node that holds the scene's material pool.
osg::NodePtr createRoot() {
    osg::NodePtr root = osg::Node::create();
    osg::NodePtr poolNode = osg::Node::create();
    osg::beginEditCP(poolNode);
    poolNode->setCore(osg::MaterialPool::create());
    osg::endEditCP(poolNode);
    osg::setName(poolNode, "MaterialPool");
    osg::beginEditCP(root);
    // As a direct child of the root, the pool is found by znMaterials::findMaterialPool even
    // without its recursive search.
    root->addChild(poolNode);
    osg::endEditCP(root);
    osg::setName(root, "Root");
    return root;
}
}  // namespace

osg::NodePtr znScenegraph::getRoot() {
    if (!scene().root) scene().root = createRoot();
    return scene().root;
}

std::vector<znNodePtr> znScenegraph::getSelectedRootNodes() {
    // Returned as a copy, so a caller may change the selection while going through it.
    return scene().selection;
}
void znScenegraph::setSelectedRootNodes(const std::vector<znNodePtr>& selection) {
    scene().selection = selection;
}

void znScenegraph::update(bool) {
    ++scene().updates;
}
int znScenegraph::updateCalls() {
    return scene().updates;
}

void znHostState::resetScene() {
    scene().selection.clear();
    scene().updates = 0;
    // A new root is built at once; a node pointer taken from getRoot earlier no longer refers to
    // the scene's root.
    scene().root = createRoot();
}

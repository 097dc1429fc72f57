/*
 * Names materials and finds the scene's material pool by searching node cores, adding a pool under
 * the root on request when the search fails.
 */
#include "platform/host/znMaterials.h"

#include "platform/osg/MaterialPool.h"

#include <deque>

void znMaterials::setName(const osg::MaterialPtr& material, const std::string& name, bool) {
    if (material) material->setName(name);
}

void znMaterials::setName(const osg::MaterialPtr& material, const osg::NamePtr& name, bool) {
    if (material) material->setName(name);
}

osg::NodePtr znMaterials::findMaterialPool(const osg::NodePtr& root, bool create, bool recursive, int) {
    if (!root) return osg::NodePtr();
    // Breadth first, so the pool nearest the root wins; without `recursive` only root and its children.
    std::deque<std::pair<osg::NodePtr, int>> pending{{root, 0}};
    while (!pending.empty()) {
        // Copied out, because pop_front destroys the queue's element.
        auto [node, depth] = pending.front();
        pending.pop_front();
        if (osg::MaterialPoolPtr::dcast(node->getCore())) return node;
        // The root has depth 0 and its children depth 1, so a child is still tested above but its
        // own children are never queued.
        if (!recursive && depth >= 1) continue;
        for (osg::UInt32 i = 0; i < node->getNChildren(); ++i) pending.emplace_back(node->getChild(i), depth + 1);
    }
    // Reached only when the search found no pool, so asking for creation does not add a second one
    // within the searched depth.
    if (!create) return osg::NodePtr();
    osg::NodePtr poolNode = osg::Node::create();
    osg::beginEditCP(poolNode);
    poolNode->setCore(osg::MaterialPool::create());
    osg::endEditCP(poolNode);
    osg::beginEditCP(root);
    root->addChild(poolNode);
    osg::endEditCP(root);
    return poolNode;
}

#pragma once
#include "platform/osg/FieldContainer.h"
#include "platform/osg/Node.h"

namespace Kelo {
namespace Visualization {

/// A new node with this core, the edit bracketed.
inline osg::NodePtr makeNode(const osg::NodeCorePtr& core) {
    osg::NodePtr node = osg::Node::create();
    osg::beginEditCP(node);
    node->setCore(core);
    osg::endEditCP(node);
    return node;
}

/// Appends `child` to `parent`, the edit bracketed.
inline void addChild(const osg::NodePtr& parent, const osg::NodePtr& child) {
    osg::beginEditCP(parent);
    parent->addChild(child);
    osg::endEditCP(parent);
}

}  // namespace Visualization
}  // namespace Kelo

#pragma once
#include "platform/osg/FieldContainer.h"
#include "platform/osg/Node.h"

namespace Kelo {
namespace Visualization {

/// An edit bracket on a container for the rest of a scope: closed on every way out, an error
/// included, so that a container of the host's scene is never left open by a failed import.
template <class Ptr>
class EditScope {
public:
    explicit EditScope(const Ptr& container) : container(container) { osg::beginEditCP(container); }
    EditScope(const EditScope&) = delete;
    EditScope& operator=(const EditScope&) = delete;
    ~EditScope() { osg::endEditCP(container); }

private:
    const Ptr& container;
};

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

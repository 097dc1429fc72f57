#pragma once
#include "platform/osg/Geometry.h"
#include "platform/osg/MaterialGroup.h"
#include "platform/osg/Matrix.h"
#include "platform/osg/Node.h"
#include "platform/osg/Transform.h"
#include "tools/view/ContainerCast.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace PlmxmlHost {

/// What is in force at a shown node: where it sits in the world (the product of the transform
/// matrices from the root down to it, its own included) and the material a MaterialGroup above
/// it (or its own) gives to the geometry below it (null when none does).
struct ShownState {
    osg::Matrix world;
    const osg::Material* material = nullptr;
};

/// The material a geometry is drawn with: the one a material group above it gives, else its own.
inline const osg::Material* materialOf(const osg::Geometry& geometry, const ShownState& state) {
    return state.material ? state.material : geometry.getMaterial().get();
}

/// True when the geometry has triangles or line segments to show, every position is finite and
/// every triangle and line index names one of its positions (the arrays come from files; an index
/// past the end is never read).
bool isDrawable(const osg::Geometry& geometry);

/// Walks the nodes the host shows below `root`, depth first and without recursion: an inactive
/// node is left out with everything below it. `enter(node, state, depth)` before a node's
/// children, with the state in force at the node (its own transform and material group
/// applied); `leave(node)` after them. Nothing happens for a null or inactive root. With
/// `withInactive` the nodes that are not active are walked too, as if they were.
template <class Enter, class Leave>
void walkShownNodes(const osg::NodePtr& root, Enter&& enter, Leave&& leave, bool withInactive = false) {
    if (!root || !(withInactive || root->getActive())) return;
    struct Frame {
        osg::Node* node;
        ShownState state;
        osg::UInt32 next;
    };
    auto stateAt = [](const osg::Node& node, const ShownState& above) {
        ShownState state = above;
        const osg::NodeCore* core = node.getCore().get();
        if (const auto* transform = as<osg::Transform>(core)) {
            state.world.mult(transform->getMatrix());
        } else if (const auto* group = as<osg::MaterialGroup>(core)) {
            if (group->getMaterial()) state.material = group->getMaterial().get();
        }
        return state;
    };
    std::vector<Frame> stack;
    stack.push_back({root.get(), stateAt(*root, ShownState()), 0});
    enter(*root, stack.back().state, std::size_t(0));
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.node->getNChildren()) {
            leave(*top.node);
            stack.pop_back();
            continue;
        }
        osg::Node* child = top.node->getChild(top.next++).get();
        if (!child || !(withInactive || child->getActive())) continue;
        ShownState state = stateAt(*child, top.state);
        const std::size_t depth = stack.size();
        stack.push_back({child, std::move(state), 0});
        enter(*child, stack.back().state, depth);
    }
}

}  // namespace PlmxmlHost

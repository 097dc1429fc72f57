#pragma once
#include "platform/osg/Node.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace PlmxmlHost {

/// Walks `root` and every node below it depth first without recursion, so a deep tree cannot
/// exhaust the stack: `enter(node, depth)` before a node's children (the root at depth 0),
/// `leave(node)` after them; for printing, which needs the depth or closes what a node opened
/// (osg::visitSubtree walks without either). Nothing happens for a null root.
template <class Enter, class Leave>
void walkNodes(const osg::NodePtr& root, Enter&& enter, Leave&& leave) {
    if (!root) return;
    struct Frame {
        osg::NodePtr node;
        osg::UInt32 next;
    };
    std::vector<Frame> stack;
    enter(root, std::size_t(0));
    stack.push_back({root, 0});
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.node->getNChildren()) {
            leave(top.node);
            stack.pop_back();
            continue;
        }
        osg::NodePtr child = top.node->getChild(top.next++);
        if (!child) continue;
        enter(child, stack.size());
        stack.push_back({std::move(child), 0});
    }
}

/// Calls `visit(node, depth)` for `root` and every node below it, each before its children.
template <class Visit>
void forEachNode(const osg::NodePtr& root, Visit&& visit) {
    walkNodes(root, std::forward<Visit>(visit), [](const osg::NodePtr&) {});
}

}  // namespace PlmxmlHost

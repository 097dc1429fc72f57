/*
 * Keeps the scene graph's links consistent: children are held by counted handles, while the parent
 * link and each core's list of nodes are plain pointers that must be undone by hand. Setting a
 * core, moving a child, copying and destroying a node therefore update both ends of a link. Names
 * and text attachments are shared between a node and its copies, and a shared attachment set is
 * split when one node writes to it. The free functions at the end accept null nodes and start
 * subtree copies.
 */
#include "platform/osg/Node.h"

#include <algorithm>
#include <map>
#include <sstream>

namespace osg {

namespace {
const std::string nameKey = "name";
}

/// A node's text attachments, counted by the nodes that share them.
struct Node::Attachments {
    std::size_t users = 1;
    std::map<std::string, std::string> values;
};

const FieldContainerType& NodeCore::getClassType() {
    static const FieldContainerType type("NodeCore", &FieldContainer::getClassType());
    return type;
}

const FieldContainerType& Node::getClassType() {
    static const FieldContainerType type("Node", &FieldContainer::getClassType());
    return type;
}

// Appends at the tail. The node must not be in any core's list at this point, because its two link
// fields are overwritten and can serve one list only.
void NodeCore::addParent(Node* node) {
    node->previousSharer = lastParent;
    node->nextSharer = nullptr;
    if (lastParent)
        lastParent->nextSharer = node;
    else
        firstParent = node;
    lastParent = node;
    ++parentCount;
}

// Closes the gap around the node: with A, B, C, removing B links A to C and C back to A. At either
// end the core's own first or last pointer moves instead. The node must be in this core's list.
void NodeCore::removeParent(Node* node) {
    if (node->previousSharer)
        node->previousSharer->nextSharer = node->nextSharer;
    else
        firstParent = node->nextSharer;
    if (node->nextSharer)
        node->nextSharer->previousSharer = node->previousSharer;
    else
        lastParent = node->previousSharer;
    node->previousSharer = node->nextSharer = nullptr;
    --parentCount;
}

NodePtr Node::create() {
    return NodePtr(new Node);
}

Node::~Node() {
    if (attachments && --attachments->users == 0) delete attachments;
    // The core may outlive this node, so the node leaves the list before its memory goes; the
    // handle itself is released after this body.
    if (core) core->removeParent(this);
    // Children that only this node holds die with it. They are taken apart one at a time from a
    // list, linked through their (no longer needed) parent field, so that releasing a deep chain
    // neither nests one destructor per level nor needs memory of its own.
    Node* dying = nullptr;
    const auto collect = [&dying](Node& node) {
        for (std::size_t i = node.children.size(); i-- > 0;) {  // last first, so the first goes first
            NodePtr& child = node.children[i];
            Node* const held = child.get();
            held->parent = nullptr;
            // Another handle still holds this child, so it lives on as a root without a parent.
            if (held->getRefCount() != 1) continue;
            held->addRef();  // the list's reference, taken over from the handle
            child = NodePtr();
            held->parent = dying;
            dying = held;
        }
        node.children.clear();
    };
    collect(*this);
    while (dying) {
        Node* const next = dying;
        dying = next->parent;
        next->parent = nullptr;
        collect(*next);
        next->subRef();  // it has no children left, so its own destructor has nothing to take apart
    }
}

void Node::setCore(const NodeCorePtr& newCore) {
    checkEditing();
    if (newCore == core) return;
    // Leaves the old list before joining the new one, since both use the same link fields, and
    // before the assignment below, which may release the old core's last reference. Setting the
    // same core again returned earlier, so the node keeps its place in the list.
    if (core) core->removeParent(this);
    core = newCore;
    if (core) core->addParent(this);
}

const NodePtr& Node::getChild(UInt32 index) const {
    // A lasting empty handle, so that a reference can be returned for an index out of range too.
    static const NodePtr none;
    return index < children.size() ? children[index] : none;
}

void Node::addChild(const NodePtr& child) {
    insertChild(UInt32(children.size()), child);
}

void Node::insertChild(UInt32 index, const NodePtr& child) {
    checkEditing();
    if (!child) return;
    NodePtr keep = child;  // the old parent may hold the last reference
    keep->detachFromParent();
    // Clamped only after the detach, which may have shortened this very list. With children A, B,
    // C, adding A again asks for index 3; the detach leaves B, C, the index becomes 2 and the
    // order ends as B, C, A.
    index = std::min<UInt32>(index, UInt32(children.size()));
    Node* const added = keep.get();
    children.insert(children.begin() + index, std::move(keep));
    added->parent = this;
}

void Node::subChild(const NodePtr& child) {
    checkEditing();
    for (std::size_t i = 0; i < children.size(); ++i)
        if (children[i] == child) {
            // Cleared before the erase, which may destroy the child. A node that is not a child
            // here leaves the list unchanged.
            children[i]->parent = nullptr;
            children.erase(children.begin() + i);
            return;
        }
}

void Node::detachFromParent() {
    if (!parent) return;
    auto& siblings = parent->children;
    parent = nullptr;
    for (std::size_t i = siblings.size(); i-- > 0;)
        if (siblings[i].get() == this) {
            siblings.erase(siblings.begin() + i);
            return;
        }
}

void Node::setActive(bool value) {
    checkEditing();
    active = value;
}

// The result points at the stored text, not at a copy, so setting the name or the same key again
// can change or free what it points to.
const std::string* Node::findAttachment(const std::string& key) const {
    if (key == nameKey) return findName();
    if (!attachments) return nullptr;
    auto found = attachments->values.find(key);
    return found == attachments->values.end() ? nullptr : &found->second;
}

void Node::setAttachment(const std::string& key, const std::string& value) {
    if (key == nameKey) {
        setName(value);
        return;
    }
    if (!attachments) {
        attachments = new Attachments;
    } else if (attachments->users > 1) {  // shared with a copy: this node gets its own before it changes
        // The new set is built before the old count drops, so a failed allocation leaves the
        // sharing as it was. With three users, this node ends with a set of its own and the old
        // one counts two.
        Attachments* own = new Attachments{1, attachments->values};
        --attachments->users;
        attachments = own;
    }
    attachments->values[key] = value;
}

FieldContainerPtr Node::deepCopy(CloneContext& context) const {
    NodePtr copy = Node::create();
    copy->core = context.clone(core);
    // A copied core starts with no nodes and a shared one does not know the new node, so the copy
    // is entered here in either case.
    if (copy->core) copy->core->addParent(copy.get());
    copy->active = active;
    copy->name = name;
    // Shares the set by pointer, hence the count below; setAttachment splits it later.
    copy->attachments = attachments;
    if (attachments) ++attachments->users;
    copy->children.reserve(children.size());
    for (const NodePtr& child : children) {
        NodePtr childCopy = context.cloneOnce(child);
        // Only children get a parent here, so the topmost copy hangs nowhere.
        childCopy->parent = copy.get();
        copy->children.push_back(std::move(childCopy));
    }
    return copy;
}

const char* getName(const NodePtr& node) {
    if (!node) return nullptr;
    const std::string* name = node->findName();
    return name ? name->c_str() : nullptr;
}

void setName(const NodePtr& node, const std::string& name) {
    if (node) node->setName(name);
}

void setName(const NodePtr& node, std::string&& name) {
    if (node) node->setName(std::move(name));
}

void setName(const NodePtr& node, const NamePtr& name) {
    if (node) node->setName(name);
}

NodePtr deepCloneTree(const NodePtr& node, const std::vector<std::string>& shareTypes) {
    if (!node) return NodePtr();
    CloneContext context(shareTypes);
    return context.clone(node);
}

// Empty entries are dropped but blanks are kept: "A,,B" gives A and B, while "A, B" gives "A" and
// " B".
NodePtr deepCloneTree(const NodePtr& node, const std::string& shareTypes) {
    std::vector<std::string> names;
    std::istringstream in(shareTypes);
    for (std::string name; std::getline(in, name, ',');)
        if (!name.empty()) names.push_back(name);
    return deepCloneTree(node, names);
}

}  // namespace osg

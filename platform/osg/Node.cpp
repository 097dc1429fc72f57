#include "platform/osg/Node.h"

#include <algorithm>
#include <sstream>

namespace osg {

namespace {
const std::string nameKey = "name";
}

const FieldContainerType& NodeCore::getClassType() {
    static const FieldContainerType type("NodeCore", &FieldContainer::getClassType());
    return type;
}

const FieldContainerType& Node::getClassType() {
    static const FieldContainerType type("Node", &FieldContainer::getClassType());
    return type;
}

NodePtr Node::create() { return NodePtr(new Node); }

Node::~Node() {
    if (core) {
        auto& parents = core->parents;
        parents.erase(std::find(parents.begin(), parents.end(), this));
    }
    for (const NodePtr& child : children) child->parent = nullptr;
}

void Node::setCore(const NodeCorePtr& newCore) {
    checkEditing();
    if (newCore == core) return;
    if (core) {
        auto& parents = core->parents;
        parents.erase(std::find(parents.begin(), parents.end(), this));
    }
    core = newCore;
    if (core) core->parents.push_back(this);
}

const NodePtr& Node::getChild(UInt32 index) const {
    static const NodePtr none;
    return index < children.size() ? children[index] : none;
}

void Node::addChild(const NodePtr& child) { insertChild(UInt32(children.size()), child); }

void Node::insertChild(UInt32 index, const NodePtr& child) {
    checkEditing();
    if (!child) return;
    NodePtr keep = child;  // the old parent may hold the last reference
    keep->detachFromParent();
    index = std::min<UInt32>(index, UInt32(children.size()));
    children.insert(children.begin() + index, keep);
    keep->parent = this;
}

void Node::subChild(const NodePtr& child) {
    checkEditing();
    auto found = std::find(children.begin(), children.end(), child);
    if (found == children.end()) return;
    (*found)->parent = nullptr;
    children.erase(found);
}

void Node::detachFromParent() {
    if (!parent) return;
    auto& siblings = parent->children;
    auto found = std::find(siblings.begin(), siblings.end(), NodePtr(this));
    parent = nullptr;
    if (found != siblings.end()) siblings.erase(found);
}

void Node::setActive(bool value) {
    checkEditing();
    active = value;
}

const std::string* Node::findAttachment(const std::string& key) const {
    if (key == nameKey) return findName();
    if (!attachments) return nullptr;
    auto found = attachments->find(key);
    return found == attachments->end() ? nullptr : &found->second;
}

void Node::setAttachment(const std::string& key, const std::string& value) {
    if (key == nameKey) {
        setName(value);
        return;
    }
    if (!attachments) attachments = std::make_unique<std::map<std::string, std::string>>();
    (*attachments)[key] = value;
}

FieldContainerPtr Node::deepCopy(CloneContext& context) const {
    NodePtr copy = Node::create();
    copy->core = context.clone(core);
    if (copy->core) copy->core->parents.push_back(copy.get());
    copy->active = active;
    copy->hasName = hasName;
    copy->name = name;
    if (attachments) copy->attachments = std::make_unique<std::map<std::string, std::string>>(*attachments);
    copy->children.reserve(children.size());
    for (const NodePtr& child : children) {
        NodePtr childCopy = context.cloneOnce(child);
        childCopy->parent = copy.get();
        copy->children.push_back(childCopy);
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

NodePtr deepCloneTree(const NodePtr& node, const std::vector<std::string>& shareTypes) {
    if (!node) return NodePtr();
    CloneContext context(shareTypes);
    return context.clone(node);
}

NodePtr deepCloneTree(const NodePtr& node, const std::string& shareTypes) {
    std::vector<std::string> names;
    std::istringstream in(shareTypes);
    for (std::string name; std::getline(in, name, ',');)
        if (!name.empty()) names.push_back(name);
    return deepCloneTree(node, names);
}

}  // namespace osg

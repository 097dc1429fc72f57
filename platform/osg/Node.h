#pragma once
#include "platform/osg/FieldContainer.h"
#include "platform/osg/Name.h"

#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

namespace osg {

class Node;
class NodeCore;
using NodePtr = FCPtr<Node>;
using NodeCorePtr = FCPtr<NodeCore>;

/// What a node is (transform, material group, geometry ...); one core may serve several nodes,
/// and it knows them.
class OSG_API NodeCore : public FieldContainer {
public:
    static const FieldContainerType& getClassType();
    const FieldContainerType& getType() const override { return getClassType(); }

    /// A read-only view of the nodes that carry a core, in the order they took it; it holds
    /// until the core gains or loses a node.
    class ParentList {
    public:
        class const_iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = Node*;
            using difference_type = std::ptrdiff_t;
            using pointer = Node* const*;
            using reference = Node* const&;

            explicit const_iterator(Node* node = nullptr) : node(node) {}
            Node* operator*() const { return node; }
            const_iterator& operator++();
            const_iterator operator++(int) {
                const_iterator before = *this;
                ++*this;
                return before;
            }
            bool operator==(const const_iterator& other) const { return node == other.node; }
            bool operator!=(const const_iterator& other) const { return node != other.node; }

        private:
            Node* node;
        };
        using iterator = const_iterator;

        ParentList(Node* first, Node* last, std::size_t count) : first(first), last(last), count(count) {}
        std::size_t size() const { return count; }
        bool empty() const { return count == 0; }
        const_iterator begin() const { return const_iterator(first); }
        const_iterator end() const { return const_iterator(); }
        Node* front() const { return first; }
        Node* back() const { return last; }

    private:
        Node* first;
        Node* last;
        std::size_t count;
    };
    /// The nodes that carry this core, in the order they took it.
    ParentList getParents() const { return ParentList(firstParent, lastParent, parentCount); }

private:
    friend class Node;
    /// The nodes are linked through themselves, so a node takes and leaves a core in constant
    /// time whatever the order and however many nodes share it.
    void addParent(Node* node);
    void removeParent(Node* node);
    Node* firstParent = nullptr;
    Node* lastParent = nullptr;
    UInt32 parentCount = 0;
};

/// A scene-graph node: a core, ordered children that it keeps alive, a parent link, a traversal
/// flag, a name (an object nodes may share) and named text attachments (file info).
class OSG_API Node : public FieldContainer {
public:
    static NodePtr create();
    ~Node() override;

    static const FieldContainerType& getClassType();
    const FieldContainerType& getType() const override { return getClassType(); }

    const NodeCorePtr& getCore() const { return core; }
    void setCore(const NodeCorePtr& newCore);

    UInt32 getNChildren() const { return UInt32(children.size()); }
    /// The child at `index`, or null when there is none.
    const NodePtr& getChild(UInt32 index) const;
    /// Appends `child`; a child that hangs elsewhere is taken from its old parent first.
    void addChild(const NodePtr& child);
    /// Inserts `child` before position `index` (at the end when `index` is past it).
    void insertChild(UInt32 index, const NodePtr& child);
    void subChild(const NodePtr& child);
    NodePtr getParent() const { return NodePtr(parent); }

    bool getActive() const { return active; }
    void setActive(bool value);

    /// Marks the bounding volume out of date; counted, since nothing here computes volumes.
    void invalidateVolume() { ++volumeInvalidations; }
    UInt32 getVolumeInvalidations() const { return volumeInvalidations; }

    /// Text attachments by key; null when none was set (an empty text is a set one). The key
    /// "name" is the node's name.
    const std::string* findAttachment(const std::string& key) const;
    void setAttachment(const std::string& key, const std::string& value);

    /// The node's name, or null when none was set.
    const std::string* findName() const { return name ? &name->getText() : nullptr; }
    /// The name object itself, which other nodes may share; null when none was set.
    const NamePtr& getNameObject() const { return name; }
    void setName(const std::string& value) { name = Name::create(value); }
    void setName(std::string&& value) { name = Name::create(std::move(value)); }
    /// Gives the node a name object that other nodes may carry too.
    void setName(const NamePtr& value) { name = value; }

    FieldContainerPtr deepCopy(CloneContext& context) const override;

private:
    friend class NodeCore;
    friend class NodeCore::ParentList::const_iterator;
    Node() = default;
    void detachFromParent();

    NodeCorePtr core;
    std::vector<NodePtr> children;
    Node* parent = nullptr;
    bool active = true;
    UInt32 volumeInvalidations = 0;
    NamePtr name;
    /// The nodes before and after this one that carry the same core, in the order they took it.
    Node* previousSharer = nullptr;
    Node* nextSharer = nullptr;
    /// Shared with the node's copies until one of them changes its attachments; null while none is set.
    struct Attachments;
    Attachments* attachments = nullptr;
};

/// The node's name, or null when no name was ever set ("" when it was set empty).
OSG_API const char* getName(const NodePtr& node);
OSG_API void setName(const NodePtr& node, const std::string& name);
/// The same, taking the text over.
OSG_API void setName(const NodePtr& node, std::string&& name);
/// Gives the node a name object that other nodes may share.
OSG_API void setName(const NodePtr& node, const NamePtr& name);

inline NodeCore::ParentList::const_iterator& NodeCore::ParentList::const_iterator::operator++() {
    node = node->nextSharer;
    return *this;
}

/// Calls `visit(node)` (a Node&) for `root` and every node below it, each before its children and the
/// children in order; iterative, so a deep subtree cannot exhaust the stack. `visit` may change a
/// node's core but not the children of the subtree.
template <class Visit>
void visitSubtree(const NodePtr& root, Visit&& visit) {
    std::vector<Node*> pending;
    if (root) pending.push_back(root.get());
    while (!pending.empty()) {
        Node* const current = pending.back();
        pending.pop_back();
        visit(*current);
        for (UInt32 i = current->getNChildren(); i-- > 0;) pending.push_back(current->getChild(i).get());
    }
}

/// A copy of the subtree below `node`. Containers whose type is, or derives from, one of the type
/// names in `shareTypes` stay shared with the original; every other container is copied, once.
OSG_API NodePtr deepCloneTree(const NodePtr& node, const std::vector<std::string>& shareTypes);
/// The same with the share list as one comma-separated text ("" shares nothing).
OSG_API NodePtr deepCloneTree(const NodePtr& node, const std::string& shareTypes = "");
inline NodePtr deepCloneTree(const NodePtr& node, const char* shareTypes) {
    return deepCloneTree(node, std::string(shareTypes ? shareTypes : ""));
}

}  // namespace osg

#include "platform/jt/JtSymbolCodecs.h"

#include <vector>

namespace jt {
namespace {

// A tree node: leaves are the table's entries (0 .. n-1), inner nodes follow.
struct HuffNode {
    std::uint64_t weight = 0;
    std::uint32_t child[2] = {0, 0};  // [0] taken on bit 1 (left), [1] on bit 0 (right)
    bool leaf = true;
};

// The encoder's binary min-heap of node indices, ordered by weight: sift-up on a strictly
// smaller weight; sift-down swaps with the smaller child (the left one on a tie) when that
// child's weight is not greater than the node's. Ties then resolve as the encoder's did.
class NodeHeap {
public:
    explicit NodeHeap(const std::vector<HuffNode>& nodes) : nodes(nodes) {}

    void push(std::uint32_t node) {
        heap.push_back(node);
        std::size_t i = heap.size() - 1;
        while (i > 0) {
            const std::size_t parent = (i - 1) / 2;
            if (!(weight(i) < weight(parent))) break;
            std::swap(heap[i], heap[parent]);
            i = parent;
        }
    }
    std::uint32_t pop() {
        const std::uint32_t top = heap.front();
        heap.front() = heap.back();
        heap.pop_back();
        std::size_t i = 0;
        for (;;) {
            const std::size_t left = 2 * i + 1, right = left + 1;
            if (left >= heap.size()) break;
            std::size_t child = left;
            if (right < heap.size() && weight(right) < weight(left)) child = right;
            if (!(weight(child) <= weight(i))) break;
            std::swap(heap[i], heap[child]);
            i = child;
        }
        return top;
    }
    std::size_t size() const { return heap.size(); }

private:
    std::uint64_t weight(std::size_t at) const { return nodes[heap[at]].weight; }
    const std::vector<HuffNode>& nodes;
    std::vector<std::uint32_t> heap;
};

// Builds the tree of one table; answers its root (a leaf when the table has one entry).
std::uint32_t buildTree(const std::vector<ContextEntry>& table, std::vector<HuffNode>& nodes) {
    const std::size_t n = table.size();
    nodes.assign(n, HuffNode());
    nodes.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) nodes[i].weight = table[i].count;
    NodeHeap heap(nodes);
    for (std::uint32_t i = 0; i < n; ++i) heap.push(i);
    while (heap.size() > 1) {
        HuffNode inner;
        inner.leaf = false;
        inner.child[0] = heap.pop();
        inner.child[1] = heap.pop();
        inner.weight = nodes[inner.child[0]].weight + nodes[inner.child[1]].weight;
        nodes.push_back(inner);
        heap.push(std::uint32_t(nodes.size() - 1));
    }
    return heap.pop();
}

// Where the first kPeekBits bits of a code lead from the root: a leaf reached after `length`
// bits, or (length == kPeekBits, inner) the node to walk on from.
constexpr unsigned kPeekBits = 8;
struct Shortcut {
    std::uint32_t node = 0;
    std::uint8_t length = 0;
};

void buildShortcuts(const std::vector<HuffNode>& tree, std::uint32_t root, std::vector<Shortcut>& out) {
    out.resize(std::size_t(1) << kPeekBits);
    for (std::uint32_t prefix = 0; prefix < out.size(); ++prefix) {
        std::uint32_t node = root;
        unsigned length = 0;
        while (!tree[node].leaf && length < kPeekBits) {
            const std::uint32_t bit = (prefix >> (kPeekBits - 1 - length)) & 1u;
            node = tree[node].child[bit ? 0 : 1];
            ++length;
        }
        out[prefix].node = node;
        out[prefix].length = std::uint8_t(length);
    }
}

}  // namespace

bool decodeHuffman(CodeText& code, const ProbabilityContexts& contexts, std::size_t symbolCount, ValueSink& sink) {
    std::vector<HuffNode> trees[2];
    std::uint32_t roots[2] = {0, 0};
    std::vector<Shortcut> shortcuts[2];
    // Shortcuts pay for their building only over many symbols.
    const bool useShortcuts = symbolCount >= (std::size_t(1) << kPeekBits);
    for (unsigned t = 0; t < contexts.tableCount; ++t) {
        if (contexts.tables[t].empty()) continue;
        roots[t] = buildTree(contexts.tables[t], trees[t]);
        if (useShortcuts) buildShortcuts(trees[t], roots[t], shortcuts[t]);
    }
    unsigned table = 0;
    for (std::size_t s = 0; s < symbolCount; ++s) {
        const std::vector<HuffNode>& tree = trees[table];
        if (tree.empty()) return false;
        std::uint32_t node = roots[table];
        if (useShortcuts && code.bitsLeft() >= kPeekBits) {
            const Shortcut& jump = shortcuts[table][code.peekBits(kPeekBits)];
            code.skipBits(jump.length);
            node = jump.node;
        }
        // A table of one entry has a code of no bits.
        while (!tree[node].leaf) {
            std::uint32_t bit = 0;
            if (!code.take(1, bit)) return false;
            node = tree[node].child[bit ? 0 : 1];
        }
        if (!sink.symbol(table, node)) return false;
    }
    return true;
}

}  // namespace jt

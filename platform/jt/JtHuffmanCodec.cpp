#include "platform/jt/JtSymbolCodecs.h"

#include <algorithm>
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

// The codes of one table, found from their first `width` bits (at most kLookupBits): each slot,
// indexed by those bits, holds a node and how many bits lead to it, a leaf reached in at most
// `width` bits or the inner node at `width` bits to walk on from, a bit at a time.
constexpr unsigned kLookupBits = 10;
constexpr unsigned kLengthBits = 6;

struct CodeLookup {
    std::vector<HuffNode> tree;
    std::uint32_t leaves = 0;  // nodes below this are the table's entries
    unsigned width = 0;
    std::vector<std::uint32_t> slots;  // node << kLengthBits | length

    void build(const std::vector<ContextEntry>& table, std::size_t symbolCount) {
        const std::uint32_t root = buildTree(table, tree);
        leaves = std::uint32_t(table.size());
        // The depth of the deepest node, parents coming after their children; a lookup wider than
        // four slots a symbol costs more to fill than it saves.
        std::vector<std::uint32_t> depth(tree.size(), 0);
        unsigned deepest = 0;
        for (std::size_t i = tree.size(); i-- > leaves;)
            for (const std::uint32_t child : tree[i].child) {
                depth[child] = depth[i] + 1;
                if (depth[child] > deepest) deepest = depth[child];
            }
        width = std::min(deepest, kLookupBits);
        while (width > 1 && (std::uint64_t(1) << width) > 4 * std::uint64_t(symbolCount)) --width;
        slots.assign(std::size_t(1) << width, 0);
        fill(root, 0, 0);
        sameLength = width > 0;
        for (const std::uint32_t slot : slots)
            sameLength &= (slot & ((1u << kLengthBits) - 1)) == width && slot >> kLengthBits < leaves;
    }

    bool sameLength = false;  // every code takes `width` bits (a table of two entries: one each)

private:
    // Fills the slots whose first `length` bits are `prefix`, which lead to `node`.
    void fill(std::uint32_t node, unsigned length, std::uint32_t prefix) {
        if (node >= leaves && length < width) {
            fill(tree[node].child[0], length + 1, prefix << 1 | 1u);
            fill(tree[node].child[1], length + 1, prefix << 1);
            return;
        }
        const unsigned free = width - length;
        std::fill_n(slots.begin() + (std::size_t(prefix) << free), std::size_t(1) << free,
                    node << kLengthBits | length);
    }
};

}  // namespace

bool decodeHuffman(CodeText& code, const ProbabilityContexts& contexts, std::size_t symbolCount, ValueSink& sink) {
    CodeLookup lookups[2];
    for (unsigned t = 0; t < contexts.tableCount; ++t)
        if (!contexts.tables[t].empty()) lookups[t].build(contexts.tables[t], symbolCount);
    // The bits past the code text's end read as zeros; a code that takes any of them is refused.
    PaddedBits bits(code);
    const auto decode = [&bits](const CodeLookup& lookup) {
        const std::uint32_t slot = lookup.slots[bits.peek(lookup.width)];
        bits.skip(slot & ((1u << kLengthBits) - 1));
        std::uint32_t node = slot >> kLengthBits;
        while (node >= lookup.leaves) node = lookup.tree[node].child[bits.take(1) ? 0 : 1];
        return node;
    };
    std::size_t left = symbolCount;
    if (contexts.tableCount == 1) {
        // One table: the symbols in batches, their values emitted a batch at a time.
        const CodeLookup& lookup = lookups[0];
        if (left > 0 && lookup.slots.empty()) return false;
        std::uint32_t batch[ValueSink::kBatch];
        while (left > 0) {
            const std::size_t count = left < ValueSink::kBatch ? left : ValueSink::kBatch;
            if (lookup.sameLength) {
                // Codes of one length: as many as 32 bits hold taken at once, then split.
                const unsigned width = lookup.width, perTake = 32 / width;
                const std::uint32_t mask = (1u << width) - 1;
                for (std::size_t k = 0; k < count;) {
                    const unsigned n = unsigned(count - k < perTake ? count - k : perTake);
                    const std::uint32_t codes = bits.take(n * width);
                    for (unsigned j = 0; j < n; ++j)
                        batch[k + j] = lookup.slots[(codes >> ((n - 1 - j) * width)) & mask] >> kLengthBits;
                    k += n;
                }
            } else {
                for (std::size_t k = 0; k < count; ++k) batch[k] = decode(lookup);
            }
            if (bits.overran() || !sink.symbols(batch, count)) return false;
            left -= count;
        }
    }
    unsigned table = 0;
    while (left > 0) {
        const CodeLookup& lookup = lookups[table];
        if (lookup.slots.empty()) return false;
        // The symbols up to the next change of table.
        const unsigned current = table;
        do {
            const std::uint32_t node = decode(lookup);
            if (bits.overran() || !sink.symbol(table, node)) return false;
            --left;
        } while (left > 0 && table == current);
    }
    bits.finish(code);
    return true;
}

}  // namespace jt

/*
 * Turns the instance paths of occurrences into a prefix tree that is walked one instance id at a
 * time. Building files the view's occurrences and then the product definition's into shared nodes,
 * using a temporary hash table to find steps already made. The steps are then sorted, and lookups
 * binary-search the slice belonging to one node. Ids are views into the document's texts, so the
 * document must stay alive and unchanged while the index is used.
 */
#include "visualization/OccurrencePathIndex.h"

#include "xml/cad/CADDocument.h"
#include "xml/cad/CADOccurrence.h"
#include "xml/cad/CADProductDef.h"
#include "xml/cad/CADProductView.h"
#include "xml/cad/CADReference.h"

#include <algorithm>
#include <functional>
#include <type_traits>
#include <utility>

namespace Kelo {
namespace Visualization {

using namespace XML::CAD;

// The index keeps views of these texts: they must be the document's own, not copies.
static_assert(std::is_reference_v<decltype(std::declval<const CADOccurrence&>().getInstanceRefs())>,
              "occurrence instance references must be answered by reference");

void OccurrencePathIndex::build(const CADDocument& document, const CADProductView* view,
                                const CADProductDef* productDef) {
    // The first node is the empty path, so the first step filed leads to path 1.
    paths.assign(1, Node());
    steps.clear();
    StepTable filed;
    if (view) file(document, view->getRootRefs(), true, filed);
    if (productDef) file(document, productDef->getOccurrenceIds(), false, filed);

    // The walk asks each path for one id at a time: a path's steps lie together, ordered by id.
    std::sort(steps.begin(), steps.end(),
              [](const Step& a, const Step& b) { return a.from != b.from ? a.from < b.from : a.id < b.id; });
    // Sources 0, 0, 1 give node 0 the slice starting at 0 with two steps, and node 1 the one
    // starting at 2.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        Node& from = paths[steps[i].from];
        if (from.stepCount == 0) from.firstStep = static_cast<std::uint32_t>(i);
        ++from.stepCount;
    }
}

// Multiplying spreads small path numbers across the word, so one id under many paths does not
// share a hash.
std::size_t OccurrencePathIndex::StepHash::operator()(const std::pair<Path, std::string_view>& step) const {
    return std::hash<std::string_view>()(step.second) ^ (std::size_t(step.first) * 0x9E3779B97F4A7C15ull);
}

void OccurrencePathIndex::file(const CADDocument& document, const std::vector<std::string>& occurrenceRefs,
                               bool fromView, StepTable& filed) {
    for (const std::string& reference : occurrenceRefs) {
        CADOccurrence* occurrence = document.findOccurrence(reference);
        if (!occurrence) continue;
        const auto& instanceRefs = occurrence->getInstanceRefs();
        // An empty path names no instance: the walk never asks for it.
        if (instanceRefs.empty()) continue;
        Path path = top;
        for (const std::string& instanceRef : instanceRefs) {
            const std::string_view id = referenceIdPart(instanceRef);
            const Path next = static_cast<Path>(paths.size());
            // `next` counts only if the step is new. Paths a/b and a/c share node 1 for a, then
            // get 2 and 3.
            const auto found = filed.try_emplace(std::make_pair(path, id), next);
            if (found.second) {
                paths.emplace_back();
                steps.push_back(Step{path, id, next});
            }
            path = found.first->second;
        }
        // The first occurrence filed for a path wins; view and definition are kept apart.
        CADOccurrence*& first = fromView ? paths[path].view : paths[path].definition;
        if (!first) first = occurrence;
    }
}

OccurrencePathIndex::Path OccurrencePathIndex::step(Path path, std::string_view instanceId) const {
    // An unknown step passes through, so a walk may continue below it unchecked.
    if (path == none) return none;
    const Node& from = paths[path];
    if (from.stepCount == 0) return none;
    const std::string_view id = referenceIdPart(instanceId);
    const auto first = steps.begin() + from.firstStep;
    const auto last = first + from.stepCount;
    const auto found =
        std::lower_bound(first, last, id, [](const Step& step, std::string_view wanted) { return step.id < wanted; });
    return found != last && found->id == id ? found->to : none;
}

}  // namespace Visualization
}  // namespace Kelo

/*
 * Groups occurrences by instance path so that a path lookup need not walk the whole reference
 * list. build() resolves the references once and chains occurrences of equal path in list order;
 * the table leads to the head of each chain. Until build() has run, the lookUp functions fall back
 * to scan(), which compares reference by reference. The index holds plain pointers and compares
 * through them, so the occurrences must outlive it and keep their paths.
 */
#include "xml/cad/CADOccurrenceIndex.h"

#include "xml/cad/CADDocument.h"
#include "xml/cad/CADIdHash.h"
#include "xml/cad/CADOccurrence.h"
#include "xml/cad/CADReference.h"

#include <cstddef>
#include <utility>

namespace Kelo {
namespace XML {
namespace CAD {

// Rotating and multiplying by an odd number lose no bits of the key so far, and they make the
// order of steps count: a path a, b normally gets another key than b, a.
CADOccurrenceIndex::PathKey CADOccurrenceIndex::extendPathKey(PathKey key, std::string_view instanceRef) {
    // The step's id goes through the document's keyed hash, so a file cannot choose paths that
    // share a key.
    return ((key << 7) | (key >> 57)) * 0x9E3779B97F4A7C15ull ^ idHash(referenceIdPart(instanceRef));
}

CADOccurrenceIndex::PathKey CADOccurrenceIndex::pathKeyOf(const std::vector<std::string>& instanceRefs) {
    PathKey key = emptyPathKey;
    for (const std::string& ref : instanceRefs) key = extendPathKey(key, ref);
    return key;
}

void CADOccurrenceIndex::build(const CADDocument& document, const std::vector<std::string>& occurrenceRefs) {
    std::vector<Filed> inListOrder;
    CADIdTable firsts;
    // The last occurrence so far of each path, by the position of the path's first one.
    std::vector<std::uint32_t> lastOfPath;
    for (const std::string& ref : occurrenceRefs) {
        CADOccurrence* occurrence = document.findOccurrence(ref);
        // References that resolve to nothing take no position, so positions count filed
        // occurrences, not list entries. A reference listed twice is filed twice, as scan() would
        // also return it twice.
        if (!occurrence) continue;
        const PathKey key = pathKeyOf(occurrence->instanceRefs);
        const auto position = static_cast<std::uint32_t>(inListOrder.size());
        // The table compares only 32 folded bits, so the full key is checked next, and the paths
        // themselves settle a remaining tie.
        const std::uint32_t first = firsts.findWhere(hashOf(key), [&](std::uint32_t at) {
            return inListOrder[at].key == key &&
                   sameReferences(occurrence->instanceRefs, inListOrder[at].occurrence->instanceRefs);
        });
        // Must come before fileNew(), which needs a free place to stop at. The first call makes 16
        // places; with 8 paths filed, (8 + 1) * 2 = 18 exceeds 16 and the table doubles.
        firsts.reserveOne();
        inListOrder.push_back(Filed{key, occurrence, CADIdTable::none});
        lastOfPath.push_back(position);
        if (first == CADIdTable::none) {
            firsts.fileNew(position, hashOf(key));
        } else {
            // If positions 0, 2 and 5 share a path, 2 is hung behind 0 and lastOfPath[0] becomes
            // 2, so 5 goes behind 2 without walking the chain.
            inListOrder[lastOfPath[first]].next = position;
            lastOfPath[first] = position;
        }
    }
    // The work was done in locals, so an exception before this point leaves the previous index
    // intact.
    filed.swap(inListOrder);
    std::swap(table, firsts);
    built = true;
}

std::uint32_t CADOccurrenceIndex::firstOf(PathKey key, const std::vector<std::string>& instanceRefs) const {
    return table.findWhere(hashOf(key), [&](std::uint32_t at) {
        return filed[at].key == key && sameReferences(instanceRefs, filed[at].occurrence->instanceRefs);
    });
}

std::vector<CADOccurrence*> CADOccurrenceIndex::find(const std::vector<std::string>& instanceRefs) const {
    // Most product definitions file no occurrence at all: their answer needs no key.
    if (filed.empty()) return {};
    std::vector<CADOccurrence*> result;
    // Following `next` gives list order, because build() appends each later occurrence at the
    // chain's end.
    for (std::uint32_t at = firstOf(pathKeyOf(instanceRefs), instanceRefs); at != CADIdTable::none; at = filed[at].next)
        result.push_back(filed[at].occurrence);
    return result;
}

CADOccurrence* CADOccurrenceIndex::findFirst(PathKey key, const std::vector<std::string>& instanceRefs) const {
    const std::uint32_t at = firstOf(key, instanceRefs);
    return at == CADIdTable::none ? nullptr : filed[at].occurrence;
}

std::vector<CADOccurrence*> CADOccurrenceIndex::lookUp(const CADDocument* document,
                                                       const std::vector<std::string>& occurrenceRefs,
                                                       const std::vector<std::string>& instanceRefs) const {
    if (built) return find(instanceRefs);
    return document ? scan(*document, occurrenceRefs, instanceRefs) : std::vector<CADOccurrence*>();
}

CADOccurrence* CADOccurrenceIndex::lookUpFirst(const CADDocument* document,
                                               const std::vector<std::string>& occurrenceRefs, PathKey key,
                                               const std::vector<std::string>& instanceRefs) const {
    if (built) return findFirst(key, instanceRefs);
    // Without an index the key goes unused and the whole list is scanned, even though only the
    // first match is returned.
    const std::vector<CADOccurrence*> found = lookUp(document, occurrenceRefs, instanceRefs);
    return found.empty() ? nullptr : found.front();
}

void CADOccurrenceIndex::swap(CADOccurrenceIndex& other) noexcept {
    filed.swap(other.filed);
    std::swap(table, other.table);
    std::swap(built, other.built);
}

std::vector<CADOccurrence*> CADOccurrenceIndex::scan(const CADDocument& document,
                                                     const std::vector<std::string>& occurrenceRefs,
                                                     const std::vector<std::string>& instanceRefs) {
    std::vector<CADOccurrence*> result;
    for (const std::string& ref : occurrenceRefs) {
        CADOccurrence* occurrence = document.findOccurrence(ref);
        if (occurrence && sameReferences(instanceRefs, occurrence->instanceRefs)) result.push_back(occurrence);
    }
    return result;
}

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

#include "xml/cad/CADOccurrenceIndex.h"

#include "xml/cad/CADDocument.h"
#include "xml/cad/CADIdHash.h"
#include "xml/cad/CADOccurrence.h"
#include "xml/cad/CADReference.h"

#include <algorithm>
#include <utility>

namespace Kelo {
namespace XML {
namespace CAD {

namespace {

// Two instance paths match when their id parts agree position by position: equal paths have
// equal hashes.
std::uint64_t pathHash(const std::vector<std::string>& instanceRefs) {
    std::uint64_t hash = instanceRefs.size();
    for (const std::string& ref : instanceRefs)
        hash = ((hash << 7) | (hash >> 57)) * 0x9E3779B97F4A7C15ull ^ idHash(referenceIdPart(ref));
    return hash;
}

}  // namespace

void CADOccurrenceIndex::build(const CADDocument& document, const std::vector<std::string>& occurrenceRefs) {
    std::vector<Entry> filed;
    filed.reserve(occurrenceRefs.size());
    for (const std::string& ref : occurrenceRefs) {
        if (CADOccurrence* occurrence = document.findOccurrence(ref))
            filed.push_back(Entry{pathHash(occurrence->instanceRefs), occurrence});
    }
    std::stable_sort(filed.begin(), filed.end(),
                     [](const Entry& a, const Entry& b) { return a.pathHash < b.pathHash; });
    entries.swap(filed);
    built = true;
}

std::vector<CADOccurrence*> CADOccurrenceIndex::find(const std::vector<std::string>& instanceRefs) const {
    // Most product definitions file no occurrence at all: their answer needs no hash.
    if (entries.empty()) return {};
    const std::uint64_t hash = pathHash(instanceRefs);
    auto it = std::lower_bound(entries.begin(), entries.end(), hash,
                               [](const Entry& entry, std::uint64_t value) { return entry.pathHash < value; });
    std::vector<CADOccurrence*> result;
    for (; it != entries.end() && it->pathHash == hash; ++it) {
        if (sameReferences(instanceRefs, it->occurrence->instanceRefs)) result.push_back(it->occurrence);
    }
    return result;
}

void CADOccurrenceIndex::swap(CADOccurrenceIndex& other) noexcept {
    entries.swap(other.entries);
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

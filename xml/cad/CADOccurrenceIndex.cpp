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
    std::vector<Slot> inListOrder;
    inListOrder.reserve(occurrenceRefs.size());
    for (const std::string& ref : occurrenceRefs) {
        if (CADOccurrence* occurrence = document.findOccurrence(ref))
            inListOrder.push_back(Slot{pathKeyOf(occurrence->instanceRefs), occurrence});
    }
    std::vector<Slot> table;
    if (!inListOrder.empty()) {
        std::size_t size = 16;
        while (size < inListOrder.size() * 2) size *= 2;
        table.resize(size);
    }
    // Filed in list order: a later occurrence of a key lands further along the search from the
    // key's slot than every earlier one.
    const std::size_t mask = table.size() - 1;
    for (const Slot& filed : inListOrder) {
        std::size_t at = static_cast<std::size_t>(filed.key) & mask;
        while (table[at].occurrence) at = (at + 1) & mask;
        table[at] = filed;
    }
    slots.swap(table);
    built = true;
}

std::vector<CADOccurrence*> CADOccurrenceIndex::find(const std::vector<std::string>& instanceRefs) const {
    // Most product definitions file no occurrence at all: their answer needs no key.
    if (slots.empty()) return {};
    const PathKey key = pathKeyOf(instanceRefs);
    std::vector<CADOccurrence*> result;
    for (std::size_t at = homeOf(key); slots[at].occurrence; at = (at + 1) & (slots.size() - 1)) {
        const Slot& slot = slots[at];
        if (slot.key == key && sameReferences(instanceRefs, slot.occurrence->instanceRefs))
            result.push_back(slot.occurrence);
    }
    return result;
}

CADOccurrence* CADOccurrenceIndex::findFirst(PathKey key, const std::vector<std::string>& instanceRefs) const {
    if (slots.empty()) return nullptr;
    for (std::size_t at = homeOf(key); slots[at].occurrence; at = (at + 1) & (slots.size() - 1)) {
        const Slot& slot = slots[at];
        if (slot.key == key && sameReferences(instanceRefs, slot.occurrence->instanceRefs)) return slot.occurrence;
    }
    return nullptr;
}

void CADOccurrenceIndex::swap(CADOccurrenceIndex& other) noexcept {
    slots.swap(other.slots);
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

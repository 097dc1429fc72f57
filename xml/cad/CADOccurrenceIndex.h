#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Kelo {
namespace XML {
namespace CAD {

class CADDocument;
class CADOccurrence;

/// Answers which of a list of occurrence references resolve to occurrences with a given
/// instance path, in list order, without walking the list for every question. Built once
/// the document is loaded; the elements and registries do not change afterwards.
class CADOccurrenceIndex {
public:
    /// Resolves each reference of `occurrenceRefs` through the document and files the
    /// occurrence under a hash of the id parts of its instance path.
    void build(const CADDocument& document, const std::vector<std::string>& occurrenceRefs);
    bool isBuilt() const { return built; }
    /// The filed occurrences whose instance path matches `instanceRefs` by id parts.
    std::vector<CADOccurrence*> find(const std::vector<std::string>& instanceRefs) const;
    void swap(CADOccurrenceIndex& other) noexcept;

    /// The same answer found by resolving and comparing every reference in turn.
    static std::vector<CADOccurrence*> scan(const CADDocument& document, const std::vector<std::string>& occurrenceRefs,
                                            const std::vector<std::string>& instanceRefs);

private:
    struct Entry {
        std::uint64_t pathHash;
        CADOccurrence* occurrence;
    };

    /// Ordered by path hash, and within one hash in list order; paths of one hash are told
    /// apart by comparing them.
    std::vector<Entry> entries;
    bool built = false;
};

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

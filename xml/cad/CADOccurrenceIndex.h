#pragma once

#include "xml/cad/CADIdTable.h"

#include <cstdint>
#include <string>
#include <string_view>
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
    /// The key of an instance path, made from the id part of each step in turn: paths whose id
    /// parts agree position by position have equal keys, so a walk can extend the key of the
    /// path above an instance by the instance's own step instead of going over the whole path.
    using PathKey = std::uint64_t;
    /// The key of the empty path.
    static constexpr PathKey emptyPathKey = 0x6A09E667F3BCC909ull;
    static PathKey extendPathKey(PathKey key, std::string_view instanceRef);
    static PathKey pathKeyOf(const std::vector<std::string>& instanceRefs);

    /// Resolves each reference of `occurrenceRefs` through the document and files the
    /// occurrence under the key of its instance path.
    void build(const CADDocument& document, const std::vector<std::string>& occurrenceRefs);
    bool isBuilt() const { return built; }
    /// The filed occurrences whose instance path matches `instanceRefs` by id parts, in list order.
    std::vector<CADOccurrence*> find(const std::vector<std::string>& instanceRefs) const;
    /// The first of them, or null; `key` is the key of `instanceRefs`.
    CADOccurrence* findFirst(PathKey key, const std::vector<std::string>& instanceRefs) const;
    /// The index's answer once it is built; before that, the scan's over `occurrenceRefs` of
    /// `document` (none without a document). The first of them, or null, for lookUpFirst, where
    /// `key` is the key of `instanceRefs`.
    std::vector<CADOccurrence*> lookUp(const CADDocument* document, const std::vector<std::string>& occurrenceRefs,
                                       const std::vector<std::string>& instanceRefs) const;
    CADOccurrence* lookUpFirst(const CADDocument* document, const std::vector<std::string>& occurrenceRefs, PathKey key,
                               const std::vector<std::string>& instanceRefs) const;
    void swap(CADOccurrenceIndex& other) noexcept;

    /// The same answer found by resolving and comparing every reference in turn.
    static std::vector<CADOccurrence*> scan(const CADDocument& document, const std::vector<std::string>& occurrenceRefs,
                                            const std::vector<std::string>& instanceRefs);

private:
    struct Filed {
        PathKey key;
        CADOccurrence* occurrence;
        std::uint32_t next;  ///< the next occurrence of the same path in list order, or none
    };

    static std::uint32_t hashOf(PathKey key) { return static_cast<std::uint32_t>(key ^ (key >> 32)); }
    /// The position of the first occurrence filed for the path, or none.
    std::uint32_t firstOf(PathKey key, const std::vector<std::string>& instanceRefs) const;

    /// The occurrences in list order. The table holds the first occurrence of each distinct path;
    /// the later ones of that path hang behind it, so many occurrences of one path cost a lookup
    /// of another path nothing.
    std::vector<Filed> filed;
    CADIdTable table;
    bool built = false;
};

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

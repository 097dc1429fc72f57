#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Kelo {
namespace XML {
namespace CAD {
class CADDocument;
class CADOccurrence;
class CADProductDef;
class CADProductView;
}  // namespace CAD
}  // namespace XML

namespace Visualization {

/// The instance paths that occurrences name, as a tree of id steps: a walk that goes down one
/// instance at a time takes one step per instance, and a path that no occurrence names or
/// continues costs nothing further. The ids are the document's own texts: the document outlives
/// the index. Each path knows the first occurrence naming it among the
/// view's root occurrences and among the product definition's occurrences, in list order.
class OccurrencePathIndex {
public:
    using Path = std::uint32_t;
    /// No occurrence names this path or any path below it.
    static constexpr Path none = UINT32_MAX;
    /// The empty path, above the top-level instances.
    static constexpr Path top = 0;

    /// Files the occurrences of the view (may be null) and of the product definition (may be
    /// null), each reference resolved through the document.
    void build(const XML::CAD::CADDocument& document, const XML::CAD::CADProductView* view,
               const XML::CAD::CADProductDef* productDef);

    /// The path `path` followed by the instance with this id (its text after a first '#' counts,
    /// as for the references that occurrences hold); `none` when no occurrence goes that way.
    Path step(Path path, std::string_view instanceId) const;
    /// The view's first occurrence naming exactly this path, or null.
    XML::CAD::CADOccurrence* viewOccurrence(Path path) const { return path == none ? nullptr : paths[path].view; }
    /// The product definition's first occurrence naming exactly this path, or null.
    XML::CAD::CADOccurrence* definitionOccurrence(Path path) const {
        return path == none ? nullptr : paths[path].definition;
    }

private:
    struct Node {
        XML::CAD::CADOccurrence* view = nullptr;
        XML::CAD::CADOccurrence* definition = nullptr;
        std::uint32_t firstStep = 0;  ///< this path's steps in `steps`, ordered by id
        std::uint32_t stepCount = 0;
    };
    /// One step from a path to a longer one; the id is the document's own text.
    struct Step {
        Path from;
        std::string_view id;
        Path to;
    };
    struct StepHash {
        std::size_t operator()(const std::pair<Path, std::string_view>& step) const;
    };
    using StepTable = std::unordered_map<std::pair<Path, std::string_view>, Path, StepHash>;

    /// Files each resolving occurrence under the path its instance references name.
    void file(const XML::CAD::CADDocument& document, const std::vector<std::string>& occurrenceRefs, bool fromView,
              StepTable& filed);

    std::vector<Node> paths{Node()};
    /// Every step, grouped by the path it leaves.
    std::vector<Step> steps;
};

}  // namespace Visualization
}  // namespace Kelo

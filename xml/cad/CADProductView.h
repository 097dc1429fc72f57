#pragma once

#include "xml/cad/CADBase.h"
#include "xml/cad/CADOccurrenceIndex.h"

#include <string>
#include <vector>

namespace Kelo {
namespace XML {
namespace CAD {

class CADXmlStream;

/// A "ProductView": a view of the expanded tree, given by its root occurrences.
class CADProductView : public CADBase {
public:
    explicit CADProductView(CADBase* parent);
    ~CADProductView() override;

    /// Reads the view the stream has just opened, from its start tag to its end tag, releasing
    /// each child element once read. Throws std::exception when the text is malformed.
    void read(CADXmlStream& stream, const TiXmlElement* startTag);
    using CADBase::read;  // the element-taking read stays visible beside the stream-taking one
    void readAttributes(const TiXmlElement* element) override;

    /// True when the "state" attribute read exactly "active".
    bool isActive() const { return active; }
    /// The root occurrences whose instance path equals `instanceRefs` (compared by id parts,
    /// same length), in root order; roots that do not resolve are skipped.
    std::vector<CADOccurrence*> findOccurrences(const std::vector<std::string>& instanceRefs) const;
    /// The first of those occurrences, or null; `pathKey` is the occurrence index's key of
    /// `instanceRefs`, which a walk extends one instance at a time.
    CADOccurrence* findFirstOccurrence(CADOccurrenceIndex::PathKey pathKey,
                                       const std::vector<std::string>& instanceRefs) const;
    const std::vector<std::string>& getRootRefs() const { return rootRefs; }
    /// The references of the "rootRefs" attribute alone, as written.
    const std::vector<std::string>& getNamedRootRefs() const { return namedRootRefs; }
    /// The "primaryOccurrenceRef" attribute; empty when none.
    const std::string& getPrimaryOccurrenceRef() const { return primaryOccurrenceRef; }

private:
    friend class CADDocument;

    std::vector<std::string> rootRefs;
    std::vector<std::string> namedRootRefs;
    std::string primaryOccurrenceRef;
    bool active = false;
    CADOccurrenceIndex occurrenceIndex;
};

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

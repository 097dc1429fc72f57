#pragma once

#include "xml/cad/CADBase.h"
#include "xml/cad/CADOccurrenceIndex.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kelo {
namespace XML {
namespace CAD {

class CADXmlStream;

/// A "ProductDef": the top of the element tree. Lists its instance graphs and the occurrences
/// directly below it or below its parts.
class CADProductDef : public CADBase {
public:
    explicit CADProductDef(CADDocument* document);
    ~CADProductDef() override;

    /// Reads the product definition the stream has just opened, from its start tag to its end
    /// tag, releasing each child element once read. Throws std::exception when the text is
    /// malformed.
    void read(CADXmlStream& stream, const TiXmlElement* startTag);
    using CADBase::read;  // the element-taking read stays visible beside the stream-taking one

    unsigned int getNumInstanceGraphs() const;
    /// Throws std::exception when `index` is not below the count.
    CADInstanceGraph* getInstanceGraph(std::uint32_t index) const;
    /// Appends the occurrence's id to the occurrence list.
    void addOccurrence(CADOccurrence* occurrence);
    /// The listed occurrences whose instance path equals `instanceRefs` (compared by id
    /// parts, same length), in list order; references that no longer resolve are skipped.
    std::vector<CADOccurrence*> findOccurrences(const std::vector<std::string>& instanceRefs) const;
    /// The first of those occurrences, or null; `pathKey` is the occurrence index's key of
    /// `instanceRefs`, which a walk extends one instance at a time.
    CADOccurrence* findFirstOccurrence(CADOccurrenceIndex::PathKey pathKey,
                                       const std::vector<std::string>& instanceRefs) const;
    const std::vector<std::string>& getOccurrenceIds() const { return occurrenceIds; }

private:
    friend class CADDocument;

    std::vector<CADInstanceGraph*> instanceGraphs;
    std::vector<std::string> occurrenceIds;
    CADOccurrenceIndex occurrenceIndex;
};

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

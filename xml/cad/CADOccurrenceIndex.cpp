#include "xml/cad/CADOccurrenceIndex.h"

#include "xml/cad/CADDocument.h"
#include "xml/cad/CADOccurrence.h"
#include "xml/cad/CADReference.h"

namespace Kelo {
namespace XML {
namespace CAD {

namespace {

// Two instance paths match when their id parts agree position by position.
std::vector<std::string> pathKey(const std::vector<std::string>& instanceRefs)
{
    std::vector<std::string> key;
    key.reserve(instanceRefs.size());
    for (const std::string& ref : instanceRefs)
        key.push_back(referenceId(ref));
    return key;
}

} // namespace

void CADOccurrenceIndex::build(const CADDocument& document, const std::vector<std::string>& occurrenceRefs)
{
    std::map<std::vector<std::string>, std::vector<CADOccurrence*>> filed;
    for (const std::string& ref : occurrenceRefs) {
        if (CADOccurrence* occurrence = document.findOccurrence(ref))
            filed[pathKey(occurrence->instanceRefs)].push_back(occurrence);
    }
    byPath.swap(filed);
    built = true;
}

std::vector<CADOccurrence*> CADOccurrenceIndex::find(const std::vector<std::string>& instanceRefs) const
{
    const auto it = byPath.find(pathKey(instanceRefs));
    if (it == byPath.end())
        return {};
    return it->second;
}

void CADOccurrenceIndex::swap(CADOccurrenceIndex& other) noexcept
{
    byPath.swap(other.byPath);
    std::swap(built, other.built);
}

std::vector<CADOccurrence*> CADOccurrenceIndex::scan(const CADDocument& document,
                                                     const std::vector<std::string>& occurrenceRefs,
                                                     const std::vector<std::string>& instanceRefs)
{
    std::vector<CADOccurrence*> result;
    for (const std::string& ref : occurrenceRefs) {
        CADOccurrence* occurrence = document.findOccurrence(ref);
        if (occurrence && sameReferences(instanceRefs, occurrence->instanceRefs))
            result.push_back(occurrence);
    }
    return result;
}

} // namespace CAD
} // namespace XML
} // namespace Kelo

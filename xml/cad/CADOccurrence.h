#pragma once

#include "xml/cad/CADBase.h"

#include <string>
#include <vector>

namespace Kelo {
namespace XML {
namespace CAD {

/// An "Occurrence": one node of the expanded tree, named by the path of instances leading to
/// it; its transform and material override those of the instance at the end of the path.
class CADOccurrence : public CADBase {
public:
    explicit CADOccurrence(CADBase* parent);
    ~CADOccurrence() override;

    void read(const TiXmlElement* element) override;
    void readAttributes(const TiXmlElement* element) override;

    const std::string& getTransformRef() const { return transformRef; }
    const std::string& getMaterialRef() const { return materialRef; }
    const std::vector<std::string>& getInstanceRefs() const { return instanceRefs; }
    const std::vector<std::string>& getOccurrenceRefs() const { return occurrenceRefs; }
    /// The revision (or other element) this occurrence shows; empty when none.
    const std::string& getInstancedRef() const { return instancedRef; }
    /// The occurrence above this one in its view; empty when none.
    const std::string& getParentRef() const { return parentRef; }

private:
    friend class CADOccurrenceIndex;

    std::string transformRef;
    std::string materialRef;
    std::vector<std::string> occurrenceRefs;
    std::vector<std::string> instanceRefs;
    std::string instancedRef;
    std::string parentRef;
};

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

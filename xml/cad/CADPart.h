#pragma once

#include "xml/cad/CADBase.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kelo {
namespace XML {
namespace CAD {

/// A "Part" or "ProductRevisionView": a part with its representations and sub-instances.
/// Occurrences written inside it belong to the product definition above it.
class CADPart : public CADBase {
public:
    /// The "type" attribute; the scene builder treats representations by it.
    enum PartType : std::int32_t { Assembly = 0, Minimal = 1, Wire = 2, Solid = 3, Sheet = 4, General = 5 };

    explicit CADPart(CADBase* parent);
    ~CADPart() override;

    void read(const TiXmlElement* element) override;
    void readAttributes(const TiXmlElement* element) override;

    PartType getType() const { return type; }
    /// Attribute references first, then the ids of Representation children.
    const std::vector<std::string>& getRepresentationRefs() const { return representationRefs; }
    const std::vector<std::string>& getInstanceRefs() const { return instanceRefs; }
    const std::vector<std::string>& getPartRefs() const { return partRefs; }
    const std::string& getMaterialRef() const { return materialRef; }
    /// The revision this part is a view of; empty when none.
    const std::string& getRevisionRef() const { return revisionRef; }

private:
    PartType type = Assembly;
    std::vector<std::string> representationRefs;
    std::vector<std::string> instanceRefs;
    std::vector<std::string> partRefs;
    std::string materialRef;
    std::string revisionRef;
};

using PartType = CADPart::PartType;

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

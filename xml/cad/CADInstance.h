#pragma once

#include "xml/cad/CADBase.h"

#include <string>
#include <vector>

namespace Kelo {
namespace XML {
namespace CAD {

/// An "Instance" or "ProductInstance": one placement of a part, with an optional transform
/// and material.
class CADInstance : public CADBase {
public:
    explicit CADInstance(CADBase* parent);
    ~CADInstance() override;

    /// An instance without id gets one (parent id + "inst" + unique text) before its
    /// Transform children are read, so their generated ids start with it.
    void read(const TiXmlElement* element) override;
    void readAttributes(const TiXmlElement* element) override;

    const std::string& getTransformRef() const { return transformRef; }
    const std::string& getMaterialRef() const { return materialRef; }
    const std::string& getPartRef() const { return partRef; }
    bool hasTransformRef() const { return !transformRef.empty(); }
    bool hasMaterialRef() const { return !materialRef.empty(); }
    const std::vector<std::string>& getRepresentationRefs() const { return representationRefs; }

private:
    std::string transformRef;
    std::string materialRef;
    std::string partRef;
    std::vector<std::string> representationRefs;
};

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

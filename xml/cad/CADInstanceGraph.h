#pragma once

#include "xml/cad/CADBase.h"

#include <string>
#include <vector>

namespace Kelo {
namespace XML {
namespace CAD {

/// An "InstanceGraph": the assembly tree, given by the instances at its top. Reads id and name
/// but never user data.
class CADInstanceGraph : public CADBase {
public:
    explicit CADInstanceGraph(CADBase* parent);
    ~CADInstanceGraph() override;

    void read(const TiXmlElement* element) override;
    void readAttributes(const TiXmlElement* element) override;

    const std::vector<std::string>& getRootRefs() const { return rootRefs; }

private:
    std::vector<std::string> rootRefs;
};

} // namespace CAD
} // namespace XML
} // namespace Kelo

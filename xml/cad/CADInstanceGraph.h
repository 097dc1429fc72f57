#pragma once

#include "xml/cad/CADBase.h"

#include <string>
#include <vector>

namespace Kelo {
namespace XML {
namespace CAD {

class CADXmlStream;

/// An "InstanceGraph": the assembly tree, given by the instances at its top. Reads id and name
/// but never user data.
class CADInstanceGraph : public CADBase {
public:
    explicit CADInstanceGraph(CADBase* parent);
    ~CADInstanceGraph() override;

    /// Reads the instance graph the stream has just opened, from its start tag to its end tag,
    /// releasing each child element once read. Throws std::exception when the text is malformed.
    void read(CADXmlStream& stream, const TiXmlElement* startTag);
    using CADBase::read;  // the element-taking read stays visible beside the stream-taking one
    void readAttributes(const TiXmlElement* element) override;

    const std::vector<std::string>& getRootRefs() const { return rootRefs; }

private:
    std::vector<std::string> rootRefs;
};

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

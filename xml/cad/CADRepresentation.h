#pragma once

#include "xml/cad/CADBase.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kelo {
namespace XML {
namespace CAD {

/// A "Representation": one geometry file of a part, with its format, kind and optional
/// transform. One with compound children is a container for them.
class CADRepresentation : public CADBase {
public:
    /// The "type" attribute; a plain Representation takes only the first four.
    enum RepresentationType : std::int32_t {
        Default = 0,
        Simplified = 1,
        Flat = 2,
        User = 3,
        Construction = 4,
        Weld = 5,
        Midsurface = 6
    };

    explicit CADRepresentation(CADBase* parent);
    ~CADRepresentation() override;

    /// A Transform child sets the transform reference; CompoundRep children, read by this same
    /// operation, are listed; a Material child is only registered.
    void read(const TiXmlElement* element) override;
    void readAttributes(const TiXmlElement* element) override;

    RepresentationType getType() const { return type; }
    const std::string& getTransformRef() const { return transformRef; }
    const std::string& getLocation() const { return location; }
    const std::string& getFormat() const { return format; }
    /// Ids of the CompoundRep children, in document order.
    const std::vector<std::string>& getCompoundRefs() const { return compoundRefs; }

protected:
    RepresentationType type = Default;
    std::string transformRef;
    std::string location;
    std::string format;
    std::vector<std::string> compoundRefs;
};

using RepresentationType = CADRepresentation::RepresentationType;

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

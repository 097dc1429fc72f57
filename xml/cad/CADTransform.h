#pragma once

#include "xml/cad/CADBase.h"

#include <cstdint>
#include <vector>

namespace Kelo {
namespace XML {
namespace CAD {

/// A "Transform": a placement given by the numbers of the element's text.
class CADTransform : public CADBase {
public:
    /// The "type" attribute: rotate and general3 use 9 numbers, translate 3, scale 1,
    /// general 16.
    enum TransformType : std::int32_t { Rotate = 0, Translate = 1, Scale = 2, General3 = 3, General = 4 };

    explicit CADTransform(CADBase* parent);
    ~CADTransform() override;

    /// The numbers of every text child, in document order, are appended to the values.
    void read(const TiXmlElement* element) override;
    void readAttributes(const TiXmlElement* element) override;

    TransformType getType() const { return type; }
    const std::vector<float>& getValues() const { return values; }

private:
    TransformType type = General;
    std::vector<float> values;
};

using TransformType = CADTransform::TransformType;

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

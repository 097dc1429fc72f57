#pragma once

#include "xml/cad/CADRepresentation.h"

namespace Kelo {
namespace XML {
namespace CAD {

/// A "CompoundRep": a representation nested in another one; it also takes the kinds
/// "construction", "weld" and "midsurface".
class CADCompoundRef : public CADRepresentation {
public:
    explicit CADCompoundRef(CADBase* parent);
    ~CADCompoundRef() override;

    void readAttributes(const TiXmlElement* element) override;
};

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

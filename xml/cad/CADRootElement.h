#pragma once

#include "xml/cad/CADBase.h"

#include <vector>

namespace Kelo {
namespace XML {
namespace CAD {

/// The root element "PLMXML" as far as it is read besides the first product definition: the
/// product views, revisions, data sets and external files directly below it, and in a document
/// without product definition its instances and parts, which then make one implied instance
/// graph. Other elements below the root (forms, sites, users ...) are not read.
class CADRootElement : public CADBase {
public:
    explicit CADRootElement(CADDocument* document);
    ~CADRootElement() override;

    /// Reads one child element of the root, read whole, when it is a revision, a data set or an
    /// external file; false for any other element.
    bool readChild(const TiXmlElement* child);
    /// Reads an "Instance", "ProductInstance", "Part" or "ProductRevisionView" child; false for
    /// any other element.
    bool readStructureChild(const TiXmlElement* child);
    /// Reads the view the stream has just opened. Views below the root do not take part in the
    /// choice of the document's active view.
    void readProductView(CADXmlStream& stream, const TiXmlElement* startTag);

    /// In document order.
    const std::vector<CADProductView*>& getProductViews() const { return productViews; }
    const std::vector<CADInstance*>& getInstances() const { return instances; }
    const std::vector<CADPart*>& getParts() const { return parts; }

private:
    std::vector<CADProductView*> productViews;
    std::vector<CADInstance*> instances;
    std::vector<CADPart*> parts;
};

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

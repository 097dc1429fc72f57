#pragma once

#include "xml/cad/CADBase.h"

#include <string>
#include <vector>

namespace Kelo {
namespace XML {
namespace CAD {

/// A revision at the top level of a document ("ProductRevision", "DesignRevision",
/// "ConnectionRevision" and the like): the name users know a part by, and the data sets
/// associated with it ("AssociatedDataSet" children, each a data set reference and a role).
class CADRevision : public CADBase {
public:
    struct AssociatedDataSet {
        std::string dataSetRef;
        std::string role;
    };

    explicit CADRevision(CADBase* parent);
    ~CADRevision() override;

    void read(const TiXmlElement* element) override;
    void readAttributes(const TiXmlElement* element) override;

    /// In document order.
    const std::vector<AssociatedDataSet>& getAssociatedDataSets() const { return associatedDataSets; }

private:
    std::vector<AssociatedDataSet> associatedDataSets;
};

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

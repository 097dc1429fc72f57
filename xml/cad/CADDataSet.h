#pragma once

#include "xml/cad/CADBase.h"

#include <string>
#include <vector>

namespace Kelo {
namespace XML {
namespace CAD {

/// A "DataSet": a group of files, named by its member references.
class CADDataSet : public CADBase {
public:
    explicit CADDataSet(CADBase* parent);
    ~CADDataSet() override;

    void read(const TiXmlElement* element) override;
    void readAttributes(const TiXmlElement* element) override;

    const std::vector<std::string>& getMemberRefs() const { return memberRefs; }

private:
    std::vector<std::string> memberRefs;
};

/// An "ExternalFile": a file beside the document, its location written as the exporting system
/// wrote it ("locationRef": '\' separators and URI escapes are kept) and its format.
class CADExternalFile : public CADBase {
public:
    explicit CADExternalFile(CADBase* parent);
    ~CADExternalFile() override;

    void read(const TiXmlElement* element) override;
    void readAttributes(const TiXmlElement* element) override;

    const std::string& getLocationRef() const { return locationRef; }
    const std::string& getFormat() const { return format; }

private:
    std::string locationRef;
    std::string format;
};

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

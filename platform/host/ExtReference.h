#pragma once
#include "platform/host/HostConfig.h"
#include "platform/osg/Node.h"

#include <string>

namespace osg {

class ExtReference;
using ExtReferencePtr = FCPtr<ExtReference>;

/// A core naming an external file, by which the host can find the file again.
class ZN_API ExtReference : public NodeCore {
public:
    static ExtReferencePtr create();
    static const FieldContainerType& getClassType();
    const FieldContainerType& getType() const override { return getClassType(); }

    const std::string& getFilePath() const { return filePath; }
    void setFilePath(const std::string& path);
    FieldContainerPtr deepCopy(CloneContext& context) const override;

private:
    ExtReference() = default;
    std::string filePath;
};
using ExtReferenceBase = ExtReference;

}  // namespace osg

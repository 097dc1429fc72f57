#pragma once
#include "platform/host/HostConfig.h"
#include "platform/osg/Node.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/// The host's geometry loader: reads a VRML file (VRML97 or 1.0, plain or gzip-compressed) into
/// one subtree with its transforms, Geometry cores and SimpleMaterials. A file it cannot read
/// gives a null node and a host log line saying why, and so does one whose reading runs out of
/// memory; a successful load appends one record to znFileIO::editLoadedGeometriesList().
class ZN_API znFastGeometryLoader {
public:
    znFastGeometryLoader();
    void setAddFileInfo(bool value);
    /// The most bytes of geometry one load may make; a JT file whose shapes need more is
    /// refused while it is read, not after.
    void setGeometryByteLimit(std::uint64_t bytes);
    osg::NodePtr load(const std::string& path);

    /// One record per call of load, in order.
    struct Record {
        std::string path;
        std::string mbOptions;  ///< the scene-file handler's option text for "mb" during the load
        bool loaded;
    };
    static const std::vector<Record>& loads();
    static int loadCount(const std::string& path);
    /// Called with the path at the start of every load; a test may throw from it.
    static void setLoadHook(std::function<void(const std::string&)> hook);

private:
    bool addFileInfo = true;
    std::uint64_t geometryByteLimit = UINT64_MAX;
};

#pragma once
#include "platform/host/HostConfig.h"
#include "platform/osg/Node.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace znHostState {
class JtReadAhead;
}

/// The host's geometry loader: reads a VRML file (VRML97 or 1.0, plain or gzip-compressed) into
/// one subtree with its transforms, Geometry cores and SimpleMaterials. A file it cannot read
/// gives a null node and a host log line saying why, and so does one whose reading runs out of
/// memory; a successful load appends one record to znFileIO::editLoadedGeometriesList().
///
/// A loader told which files its loads will read (`announce`) reads the JT files among them on
/// worker threads (znImportOptions::threadCount() less the calling one) while the caller goes on;
/// `load` then takes the file's read model and makes its nodes in the calling thread. What each
/// load answers, logs and records is what it would be without the announcement.
class ZN_API znFastGeometryLoader {
public:
    znFastGeometryLoader();
    ~znFastGeometryLoader();
    znFastGeometryLoader(const znFastGeometryLoader&) = delete;
    znFastGeometryLoader& operator=(const znFastGeometryLoader&) = delete;

    void setAddFileInfo(bool value);
    /// The most bytes of geometry one load may make; a JT file whose shapes need more is
    /// refused while it is read, not after.
    void setGeometryByteLimit(std::uint64_t bytes);
    /// The next files the loads that follow will read, in the order they will be loaded, after
    /// those announced before; a file may be named more than once and by several spellings, and is
    /// read once, by its first. The JT ones are read ahead with the geometry byte limit set at the
    /// first announcement as their bound. Nothing happens when the host reads with one thread.
    void announce(const std::string& path);
    void announce(const std::vector<std::string>& paths);
    osg::NodePtr load(const std::string& path);

    /// Whether an announcement makes any difference: the host reads with more than one thread.
    static bool readsAhead();
    /// The most bytes of read models that wait for their loads before the workers pause
    /// (128 MiB unless set).
    static void setReadAheadBound(std::uint64_t bytes);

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
    osg::NodePtr readJt(const std::string& path, const std::string& rootName, std::string& why);

    bool addFileInfo = true;
    std::uint64_t geometryByteLimit = UINT64_MAX;
    std::unique_ptr<znHostState::JtReadAhead> readAhead;
};

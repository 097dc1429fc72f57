#pragma once
#include "platform/host/HostConfig.h"
#include "platform/osg/Node.h"

#include <QString>
#include <string>
#include <utility>
#include <vector>

/// One geometry file that the host's fast loader read.
struct ZN_API loadedS {
    std::string path;
};

/// The host's file-type registry, text conversion, material conversion and list of loaded files.
class ZN_API znFileIO {
public:
    static void addImportFileType(const std::string& extension, const std::string& description);
    /// (extension, description) per call of addImportFileType, in order.
    static const std::vector<std::pair<std::string, std::string>>& importFileTypes();

    static std::string toUtf8std(const QString& text);

    /// The user's uber-material option (off unless set).
    static bool getConvertToUberMaterials();
    static void setConvertToUberMaterials(bool value);
    /// Replaces every simple material below `node` (material groups and geometry) by an
    /// UberMaterial carrying the same values; a material met twice is converted once and stays shared.
    static void convertToUberMaterials(const osg::NodePtr& node);

    static std::vector<loadedS>& editLoadedGeometriesList();
};

#pragma once
#include "platform/host/HostConfig.h"

#include <string>

/// The host's file-name utilities; paths are UTF-8 byte strings, '/' and '\' both separate.
class ZN_API znFile {
public:
    /// True when `path` names an existing file (or directory) in the file system.
    static bool exists(const std::string& path, bool followLinks, bool quiet);
    /// True when the text after the last '.' of the file-name part equals `extension` (no dot),
    /// ignoring letter case.
    static bool hasExtension(const std::string& path, const std::string& extension);
    /// The directory part: everything before the last separator; "" when there is none.
    static std::string getFilePath(const std::string& path);
};

/*
 * Treats paths as plain text, split at the last slash of either kind; only exists asks the file
 * system.
 */
#include "platform/host/znFile.h"

#include <sys/stat.h>

namespace {
std::string::size_type lastSeparator(const std::string& path) {
    return path.find_last_of("/\\");
}

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}
}  // namespace

bool znFile::exists(const std::string& path, bool followLinks, bool) {
    if (path.empty()) return false;
    struct stat info {};
    // With stat a link whose target is gone counts as missing; lstat looks at the link itself and
    // finds it.
    return (followLinks ? stat(path.c_str(), &info) : lstat(path.c_str(), &info)) == 0;
}

bool znFile::hasExtension(const std::string& path, const std::string& extension) {
    const auto separator = lastSeparator(path);
    const std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
    // Searched in the name alone, so "v1.2/model" has no extension, while "a.tar.gz" has "gz".
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string suffix = name.substr(dot + 1);
    // Equal lengths keep the loop below within both strings.
    if (suffix.size() != extension.size()) return false;
    for (std::string::size_type i = 0; i < suffix.size(); ++i)
        if (lower(suffix[i]) != lower(extension[i])) return false;
    return true;
}

std::string znFile::getFilePath(const std::string& path) {
    const auto separator = lastSeparator(path);
    if (separator == std::string::npos) return std::string();
    // A file directly in the root directory lies in "/", not in "".
    if (separator == 0) return path.substr(0, 1);
    return path.substr(0, separator);
}

#include "visualization/GeometryFileCache.h"

#include <cerrno>
#include <sys/stat.h>

namespace Kelo {
namespace Visualization {

void GeometryFileCache::normalisePath(const std::string& path, std::string& out) {
    out.clear();
    out.reserve(path.size());
    const std::size_t last = path.find_last_of('/');
    if (last == std::string::npos) {
        out = path;
        return;
    }
    std::size_t start = 0;
    if (path[0] == '/') {
        out += '/';
        start = 1;
    }
    // Each directory component ends at a '/': an empty one or "." names no further directory.
    while (start <= last) {
        const std::size_t end = path.find('/', start);
        const std::size_t length = end - start;
        if (length != 0 && !(length == 1 && path[start] == '.')) {
            out.append(path, start, length);
            out += '/';
        }
        start = end + 1;
    }
    out.append(path, last + 1, std::string::npos);
    if (out.empty()) out = "./";  // "./" and ".//" name the current directory, "" names nothing
}

namespace {

/// True when normalisePath would change the path: a directory component is "." or empty.
bool needsNormalising(const std::string& path) {
    const char* p = path.data();
    const std::size_t n = path.size();
    if (n >= 2 && p[0] == '.' && p[1] == '/') return true;
    for (std::size_t i = 0; i + 1 < n; ++i)
        if (p[i] == '/' && (p[i + 1] == '/' || (p[i + 1] == '.' && i + 2 < n && p[i + 2] == '/'))) return true;
    return false;
}

}  // namespace

GeometryFileCache::File& GeometryFileCache::fileFor(const std::string& path) {
    // Most paths are written plainly and are their own normalised spelling.
    const bool plain = !needsNormalising(path);
    if (!plain) normalisePath(path, spelling);
    const std::string& key = plain ? path : spelling;
    const auto known = bySpelling.find(key);
    if (known != bySpelling.end()) return *known->second;

    // A new spelling: the file itself decides whether it was met before.
    struct stat info {};
    const bool exists = ::stat(path.c_str(), &info) == 0;
    const int error = exists ? 0 : (errno ? errno : ENOENT);
    File* file = nullptr;
    if (exists) {
        const Identity identity{std::uint64_t(info.st_dev), std::uint64_t(info.st_ino)};
        const auto same = byIdentity.find(identity);
        if (same != byIdentity.end()) {
            file = same->second;
        } else {
            files.push_back(File{path, {}, 0, 0, false});
            file = &files.back();
            byIdentity.emplace(identity, file);
        }
    } else {
        files.push_back(File{path, {}, 0, error, false});
        file = &files.back();
    }
    bySpelling.emplace(key, file);
    return *file;
}

void GeometryFileCache::clear() {
    bySpelling.clear();
    byIdentity.clear();
    for (File& file : files) file.node = osg::RefPtr<osg::NodePtr>();
    files.clear();
}

}  // namespace Visualization
}  // namespace Kelo

#include "platform/paths/LocationPolicy.h"

#include <cstddef>

namespace Kelo {
namespace Paths {

namespace {

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool equalWithoutCase(std::string_view text, std::string_view word) {
    if (text.size() != word.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (lower(text[i]) != lower(word[i])) return false;
    return true;
}

bool hasDrive(std::string_view path) {
    return path.size() >= 2 && isLetter(path[0]) && path[1] == ':';
}

bool isAbsolute(std::string_view path) {
    return (!path.empty() && isSeparator(path[0])) || hasDrive(path);
}

/// "\\.\", "\\?\" and "\??\", with either separator.
bool isDevicePath(std::string_view path) {
    if (path.size() < 4 || !isSeparator(path[0]) || !isSeparator(path[3])) return false;
    return (isSeparator(path[1]) && (path[2] == '.' || path[2] == '?')) || (path[1] == '?' && path[2] == '?');
}

/// "scheme://" with a scheme of two letters or more (one letter is a drive), or "file:".
bool isUrl(std::string_view path) {
    if (path.size() >= 5 && equalWithoutCase(path.substr(0, 5), "file:")) return true;
    if (path.empty() || !isLetter(path[0])) return false;
    std::size_t i = 1;
    while (i < path.size() && (isLetter(path[i]) || (path[i] >= '0' && path[i] <= '9') || path[i] == '+' ||
                               path[i] == '-' || path[i] == '.'))
        ++i;
    return i >= 2 && i + 2 < path.size() && path[i] == ':' && isSeparator(path[i + 1]) && isSeparator(path[i + 2]);
}

/// The last component names a device on Windows, whatever its extension: "nul", "COM1.jt", "con .wrl".
bool isWindowsDeviceName(std::string_view path) {
    std::size_t start = path.size();
    while (start > 0 && !isSeparator(path[start - 1])) --start;
    std::string_view name = path.substr(start);
    if (hasDrive(name) && start == 0) name.remove_prefix(2);
    const std::size_t dot = name.find_first_of(".:");
    if (dot != std::string_view::npos) name = name.substr(0, dot);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    static const char* const devices[] = {"con", "prn", "aux", "nul", "conin$", "conout$"};
    for (const char* device : devices)
        if (equalWithoutCase(name, device)) return true;
    return name.size() == 4 &&
           (equalWithoutCase(name.substr(0, 3), "com") || equalWithoutCase(name.substr(0, 3), "lpt")) &&
           name[3] >= '1' && name[3] <= '9';
}

/// Calls `each` with every component of `path` between separators, empty ones included.
template <class Each>
void forEachComponent(std::string_view path, Each each) {
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t end = at;
        while (end < path.size() && !isSeparator(path[end])) ++end;
        each(path.substr(at, end - at), at);
        at = end + 1;
    }
}

const char* const insideFolder = "a path inside the folder";
const char* const outsideAbsolute = "an absolute path outside the folder";
const char* const outsideRelative = "a relative path leading out of the folder";

}  // namespace

LocationPolicy::LocationPolicy(std::string_view folderText) : folder(folderText) {
    std::string_view path = folder;
    std::size_t offset = 0;
    if (hasDrive(path)) {
        drive = lower(path[0]);
        path.remove_prefix(2);
        offset = 2;
    }
    rooted = !path.empty() && isSeparator(path[0]);
    // A relative folder keeps the ".." that lead above its start, in front of the others.
    forEachComponent(path, [&](std::string_view component, std::size_t at) {
        if (component == "..") {
            if (!components.empty() && folder.compare(components.back().first, components.back().second, "..") != 0)
                components.pop_back();
            else if (!rooted && !drive)
                components.emplace_back(offset + at, 2);
        } else if (!component.empty() && component != ".") {
            components.emplace_back(offset + at, component.size());
        }
    });
    if (rooted && !drive && !components.empty()) {
        const std::string_view top = std::string_view(folder).substr(components[0].first, components[0].second);
        folderBelowDevices = top == "dev" || top == "proc" || top == "sys";
    }
}

LocationClass LocationPolicy::classify(std::string_view location) const {
    if (location.empty()) return {LocationKind::Refused, "an empty location"};
    if (location.find('\0') != std::string_view::npos) return {LocationKind::Refused, "a location holding a NUL byte"};
    if (isDevicePath(location)) return {LocationKind::Refused, "a device path"};
    if (location.size() >= 2 && isSeparator(location[0]) && isSeparator(location[1]))
        return {LocationKind::Refused, "a network path"};
    if (isUrl(location)) return {LocationKind::Refused, "a URL"};
    if (isWindowsDeviceName(location)) return {LocationKind::Refused, "a device name"};

    const bool absolute = isAbsolute(location);
    // Most locations go down from the folder and never up: they lie in its tree, where the
    // folder itself lies. A component that merely holds ".." takes the long way.
    if (!absolute && !components.empty() && location.find("..") == std::string_view::npos)
        return folderBelowDevices ? LocationClass{LocationKind::Refused, "a device path"}
                                  : LocationClass{LocationKind::Inside, insideFolder};
    const char* const outside = absolute ? outsideAbsolute : outsideRelative;
    std::string_view path = location;
    char pathDrive = absolute ? 0 : drive;
    if (hasDrive(path)) {
        pathDrive = lower(path[0]);
        path.remove_prefix(2);
    }
    const bool pathRooted = absolute ? !path.empty() && isSeparator(path[0]) : rooted;
    // A drive-relative location ("D:cad") lies wherever that drive's current folder is.
    if (absolute && pathDrive && !pathRooted) return {LocationKind::Outside, outside};

    // The joined path, followed component by component: the first `matched` of the folder's
    // components, then `below` more that leave the folder's path (the first of them `firstBelow`).
    // An absolute location starts at its root, a relative one in the folder itself.
    const bool sameRoot = !absolute || (pathDrive == drive && pathRooted == rooted);
    const std::size_t folderSize = sameRoot ? components.size() : 0;
    std::size_t matched = absolute ? 0 : folderSize;
    std::size_t below = 0;
    std::string_view firstBelow;
    bool aboveStart = false;  // climbed above the start of a relative folder
    const auto folderComponent = [this](std::size_t i) {
        return std::string_view(folder).substr(components[i].first, components[i].second);
    };
    forEachComponent(path, [&](std::string_view component, std::size_t) {
        if (aboveStart || component.empty() || component == ".") return;
        if (component == "..") {
            if (below > 0)
                --below;
            else if (matched > 0 && folderComponent(matched - 1) != "..")
                --matched;
            else if (!pathRooted && !pathDrive)
                aboveStart = true;
            return;
        }
        if (below == 0 && matched < folderSize && component == folderComponent(matched)) {
            ++matched;
            return;
        }
        if (below++ == 0 && matched == 0) firstBelow = component;
    });
    if (pathRooted && !pathDrive) {
        const std::string_view top = matched > 0 ? folderComponent(0) : firstBelow;
        if (top == "dev" || top == "proc" || top == "sys") return {LocationKind::Refused, "a device path"};
    }
    if (!sameRoot || aboveStart || matched < folderSize) return {LocationKind::Outside, outside};
    return {LocationKind::Inside, insideFolder};
}

LocationClass classifyLocation(std::string_view location, std::string_view folder) {
    return LocationPolicy(folder).classify(location);
}

}  // namespace Paths
}  // namespace Kelo

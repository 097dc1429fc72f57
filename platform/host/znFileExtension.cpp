/*
 * Keeps one process-wide list of formats, shared by every registry object, so destroying such an
 * object removes nothing. Names are matched exactly, and resetFileExtensions empties the list.
 */
#include "platform/host/znFileExtension.h"

#include "platform/host/HostState.h"

namespace {
std::vector<std::pair<std::string, std::set<std::string>>>& registered() {
    static std::vector<std::pair<std::string, std::set<std::string>>> formats;
    return formats;
}
}  // namespace

znFileExtension::~znFileExtension() = default;

bool znFileExtension::addFormat(const std::string& name, const std::set<std::string>& extensions) {
    for (auto& format : registered()) {
        if (format.first != name) continue;
        // A known name gains the new extensions; the set drops duplicates, and the format keeps
        // its place in the list.
        format.second.insert(extensions.begin(), extensions.end());
        return false;
    }
    registered().emplace_back(name, extensions);
    return true;
}

const std::vector<std::pair<std::string, std::set<std::string>>>& znFileExtension::formats() {
    return registered();
}

exFileExtensionQt::exFileExtensionQt() = default;
exFileExtensionQt::~exFileExtensionQt() = default;

void znHostState::resetFileExtensions() {
    registered().clear();
}

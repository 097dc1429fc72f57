/*
 * Finds a plug-in library on disk, loads it and calls its two exported functions through stored
 * pointers. open() has to succeed before version() and init() reach the plug-in; before that the
 * pointers are null, and the two answer "" and do nothing. The library's handle is not kept and
 * never closed, so the pointers stay valid until the process ends.
 */
#include "tools/PluginLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <sys/stat.h>

namespace PlmxmlHost {

namespace {
const char* const libraryName = "libznPLMXMLModule.so";

// stat follows symbolic links, so a link to a regular file counts, while a directory or a dangling
// link does not.
bool isFile(const std::string& path) {
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The folder keeps its closing slash, so a name can be appended directly: "/opt/app/runner" gives
// "/opt/app/". On failure the answer is "", which turns the appended name into one relative to the
// working directory.
std::string executableDirectory() {
    char buffer[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return "";
    const std::string path(buffer, std::size_t(length));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}
}  // namespace

std::string PluginLibrary::defaultPath() {
    const std::string beside = executableDirectory() + libraryName;
    if (isFile(beside)) return beside;
#ifdef PLMXML_INSTALLED_PLUGIN
    // An installed runner: the plug-in's install folder, relative to the runner's own.
    const std::string installed = executableDirectory() + PLMXML_INSTALLED_PLUGIN;
    if (isFile(installed)) return installed;
#endif
#ifdef PLMXML_BUILT_PLUGIN
    if (isFile(PLMXML_BUILT_PLUGIN)) return PLMXML_BUILT_PLUGIN;
#endif
    return "";
}

bool PluginLibrary::open(const std::string& path) {
    if (path.empty()) {
        errorText = std::string("no plug-in library found (") + libraryName +
                    " beside the runner); give one with --plugin PATH";
        return false;
    }
    // A name without a slash would make the loader search the library path; a plug-in is named by path.
    const std::string target = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW makes unresolved functions fail here, where the reason can be reported, instead of
    // at a later call; RTLD_LOCAL keeps the plug-in's symbols from serving libraries loaded
    // afterwards.
    void* handle = ::dlopen(target.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = ::dlerror();
        errorText = "cannot load plug-in '" + path + "': " + (reason ? reason : "unknown error");
        return false;
    }
    getPluginVersion = reinterpret_cast<VersionFunction>(::dlsym(handle, "getPluginVersion"));
    initPlugin = reinterpret_cast<InitFunction>(::dlsym(handle, "initPlugin"));
    if (!getPluginVersion || !initPlugin) {
        errorText = "plug-in '" + path + "' does not export getPluginVersion and initPlugin";
        return false;
    }
    return true;
}

std::string PluginLibrary::version() const {
    // A null answer from the plug-in is turned into "", since a std::string must not be built from
    // a null pointer.
    const char* text = getPluginVersion ? getPluginVersion() : nullptr;
    return text ? text : "";
}

void PluginLibrary::init() const {
    if (initPlugin) initPlugin();
}

}  // namespace PlmxmlHost

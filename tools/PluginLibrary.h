#pragma once
#include <string>

namespace PlmxmlHost {

/// An import plug-in loaded by path the way the host loads it: the library is opened, its two
/// exported functions are looked up, and it stays loaded until the process ends.
class PluginLibrary {
public:
    /// Opens the library; false with a reason in `error()` when it or one of its functions is missing.
    bool open(const std::string& path);
    /// What getPluginVersion answers.
    std::string version() const;
    /// Calls initPlugin, which creates the plug-in's module on its first call.
    void init() const;
    const std::string& error() const { return errorText; }

    /// The plug-in library next to the running executable, else the one in the plug-in folder of
    /// an installed runner, else the one this runner was built with; "" when none exists.
    static std::string defaultPath();

private:
    using VersionFunction = const char* (*)();
    using InitFunction = void (*)();
    VersionFunction getPluginVersion = nullptr;
    InitFunction initPlugin = nullptr;
    std::string errorText;
};

}  // namespace PlmxmlHost

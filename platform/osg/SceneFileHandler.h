#pragma once
#include "platform/osg/Config.h"

#include <map>
#include <string>

namespace osg {

/// The process-wide handler of scene files; it keeps one option text per file suffix.
class OSG_API SceneFileHandler {
public:
    static SceneFileHandler& the();

    /// The option text for `suffix`, or null when none was set.
    const char* getOptions(const char* suffix) const;
    void setOptions(const char* suffix, const char* options);

private:
    SceneFileHandler() = default;
    std::map<std::string, std::string> options;
};

}  // namespace osg

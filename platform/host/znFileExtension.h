#pragma once
#include "platform/host/HostConfig.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

/// The host's registry of file formats and their extensions.
class ZN_API znFileExtension {
public:
    virtual ~znFileExtension();
    /// Registers a format with its extensions (dot included); answers true when it was new.
    bool addFormat(const std::string& name, const std::set<std::string>& extensions);
    /// Every format registered by any registry object, in order.
    static const std::vector<std::pair<std::string, std::set<std::string>>>& formats();
};

/// The Qt side of the format registry, which the host's file dialogs read.
class ZN_API exFileExtensionQt : public znFileExtension {
public:
    exFileExtensionQt();
    ~exFileExtensionQt() override;
};

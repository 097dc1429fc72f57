#pragma once
#include "platform/host/HostConfig.h"

#include <string>

/// The user's import settings for one importer; "import referenced files" is on unless set off.
class ZN_API znImportOptions {
public:
    znImportOptions(const std::string& importer, bool interactive, bool persistent);
    ~znImportOptions();
    znImportOptions(const znImportOptions&) = delete;
    znImportOptions& operator=(const znImportOptions&) = delete;

    bool getImportReferencedFiles() const;

    static void setImportReferencedFiles(const std::string& importer, bool value);
    /// Option objects alive right now, so a test can see that every one was released.
    static int liveCount();

private:
    std::string importer;
};

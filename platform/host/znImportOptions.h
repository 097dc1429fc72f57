#pragma once
#include "platform/host/HostConfig.h"

#include <string>

/// The user's import settings for one importer; "import referenced files" is on unless set off.
/// The threads the host reads geometry files with during an import are one setting for every
/// importer: as many as the machine runs at once unless set.
class ZN_API znImportOptions {
public:
    znImportOptions(const std::string& importer, bool interactive, bool persistent);
    ~znImportOptions();
    znImportOptions(const znImportOptions&) = delete;
    znImportOptions& operator=(const znImportOptions&) = delete;

    bool getImportReferencedFiles() const;
    unsigned getThreadCount() const;

    static void setImportReferencedFiles(const std::string& importer, bool value);
    /// 1 reads every file in the importing thread; 0 gives back the default.
    static void setThreadCount(unsigned count);
    /// The setting now, at least 1.
    static unsigned threadCount();
    /// Option objects alive right now, so a test can see that every one was released.
    static int liveCount();

private:
    std::string importer;
};

/*
 * Keeps the import settings in function-local statics shared by all option objects. An object
 * holds just its importer's name and looks the answer up at each call, so a later change reaches
 * objects already alive.
 */
#include "platform/host/znImportOptions.h"

#include "platform/host/HostState.h"

#include <map>
#include <thread>

namespace {
std::map<std::string, bool>& referencedFilesOption() {
    static std::map<std::string, bool> options;
    return options;
}
unsigned& threadSetting() {
    static unsigned count = 0;
    return count;
}
int& liveObjects() {
    static int count = 0;
    return count;
}
}  // namespace

znImportOptions::znImportOptions(const std::string& importer, bool, bool) : importer(importer) {
    ++liveObjects();
}
znImportOptions::~znImportOptions() {
    --liveObjects();
}

bool znImportOptions::getImportReferencedFiles() const {
    auto found = referencedFilesOption().find(importer);
    return found == referencedFilesOption().end() ? true : found->second;
}

unsigned znImportOptions::getThreadCount() const {
    return threadCount();
}

void znImportOptions::setThreadCount(unsigned count) {
    threadSetting() = count;
}

unsigned znImportOptions::threadCount() {
    if (threadSetting() != 0) return threadSetting();
    // The library may answer 0 when it cannot tell; 1 then stands in, so the geometry loader's
    // `threads - 1` cannot wrap around.
    const unsigned machine = std::thread::hardware_concurrency();
    return machine == 0 ? 1 : machine;
}

void znImportOptions::setImportReferencedFiles(const std::string& importer, bool value) {
    referencedFilesOption()[importer] = value;
}

int znImportOptions::liveCount() {
    return liveObjects();
}

// The live-object count is left alone, because objects still alive will lower it when destroyed.
void znHostState::resetImportOptions() {
    referencedFilesOption().clear();
    threadSetting() = 0;
}

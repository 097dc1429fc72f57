/*
 * Stores the referenced-files choice per importer name, apart from the option objects, so a
 * setting outlives them and reaches existing objects at their next query. The objects themselves
 * only carry the name and are counted while alive.
 */
#include "platform/host/znImportOptions.h"

#include "platform/host/HostState.h"

#include <map>

namespace {
std::map<std::string, bool>& referencedFilesOption() {
    static std::map<std::string, bool> options;
    return options;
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

void znImportOptions::setImportReferencedFiles(const std::string& importer, bool value) {
    referencedFilesOption()[importer] = value;
}

int znImportOptions::liveCount() {
    return liveObjects();
}

// The live count stays, since objects still alive will each subtract one when destroyed.
void znHostState::resetImportOptions() {
    referencedFilesOption().clear();
}

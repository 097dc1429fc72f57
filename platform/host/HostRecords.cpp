/*
 * Returns the host to a blank state by having each service clear its own records, one after the
 * other.
 */
#include "platform/host/HostRecords.h"

#include "platform/host/HostState.h"

namespace znHost {

void resetRecords() {
    znHostState::resetLog();
    znHostState::resetMessages();
    znHostState::resetBacktraces();
    znHostState::resetFileIO();
    znHostState::resetFileExtensions();
    znHostState::resetImportOptions();
    znHostState::resetLoader();
    znHostState::resetScene();
    znHostState::resetWidget();
}

}  // namespace znHost

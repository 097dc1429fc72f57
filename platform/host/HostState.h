#pragma once
// Internal to the stand-in host: each service clears what it recorded.

namespace znHostState {
void resetLog();
void resetMessages();
void resetBacktraces();
void resetFileIO();
void resetFileExtensions();
void resetImportOptions();
void resetLoader();
void resetScene();
void resetWidget();
}  // namespace znHostState

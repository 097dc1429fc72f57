#pragma once
#include "tools/InputFiles.h"

#include <cstddef>
#include <string>
#include <vector>

namespace PlmxmlHost {

/// The host log lines of one file's import. The host log has no levels, so the runner reads
/// them itself: every line that an import which gave a scene logged is a warning (it says what
/// of the file was left out or could not be read), except a note that a geometry file was read
/// from outside the document's folder, which loses nothing; the lines of an import that gave no
/// scene are its errors.
struct FileLog {
    std::vector<std::string> lines;
    std::size_t warnings = 0;
};

/// Whether the line only says where a file was read from.
bool isLogNote(const std::string& line);

/// Holds the host log's echo on standard error back while one file is read, so that its lines
/// can be written with the file's own paths, after its progress line is gone and, for a run that
/// prints its summary only, without the notes. A capture left unfinished (an error thrown
/// through the import) writes every line when it goes.
class FileLogCapture {
public:
    explicit FileLogCapture(const InputDocument& input);
    ~FileLogCapture();
    FileLogCapture(const FileLogCapture&) = delete;
    FileLogCapture& operator=(const FileLogCapture&) = delete;

    /// The lines logged since the capture began, with the input's own paths; writes them to
    /// standard error (`quiet`: without the notes) and counts the warnings when `imported`.
    FileLog finish(bool imported, bool quiet);

private:
    const InputDocument& input;
    std::size_t start;
    bool finished = false;
};

}  // namespace PlmxmlHost

#pragma once
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <streambuf>
#include <string>

namespace PlmxmlHost {

/// A file that appears under its name only whole. The bytes go into a temporary file in the
/// target's own folder (so the rename stays on one file system); `commit` syncs and closes it and
/// then renames it over the target. A failure on the way, or a file dropped uncommitted, removes
/// the temporary and leaves whatever was at the target as it was. A symbolic link is followed, so
/// the link stays and the file it names is replaced; a target that is no regular file (a device, a
/// pipe) has nothing to replace and is written in place. Each failure sets `error` to
/// "cannot write 'TARGET': " and the system's reason for the call that failed.
class AtomicFile {
public:
    explicit AtomicFile(std::string target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    /// Makes the temporary file beside the target, with the target's permissions if it exists.
    bool open(std::string& error);
    /// Appends `size` bytes; every byte reaches the file or the file is discarded.
    bool write(const void* bytes, std::size_t size, std::string& error);
    /// Syncs the bytes to the disk and closes the file: then only the rename is left, and a crash
    /// after it cannot leave the target renamed but empty.
    bool close(std::string& error);
    /// Closes the file if it is still open and renames it over the target.
    bool commit(std::string& error);
    /// Removes the temporary file; the target is left as it was.
    void discard();

    /// The call that puts bytes into every file: ::write, unless a test puts another in its place
    /// (one that fails after so many bytes, or stops midway).
    using WriteCall = std::function<ssize_t(int descriptor, const void* bytes, std::size_t size)>;
    static WriteCall& writeCall();

private:
    bool fail(int number, std::string& error);

    std::string target;     // the name asked for, as the messages say it
    std::string finalPath;  // where the file goes: the target with a symbolic link followed
    std::string temporary;  // empty when written in place
    int descriptor = -1;
    bool closed = false;
};

/// An output stream's buffer that passes everything on to an open AtomicFile and keeps the first
/// failure: a library that writes to a std::ostream writes through it.
class AtomicFileBuffer : public std::streambuf {
public:
    explicit AtomicFileBuffer(AtomicFile& file) : file(file) {}
    /// Empty while every byte was written; else why the first write failed.
    const std::string& error() const { return failure; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* bytes, std::streamsize size) override;

private:
    AtomicFile& file;
    std::string failure;
};

/// Writes `size` bytes to `path` through an AtomicFile: the file appears whole or not at all.
bool writeWholeFile(const std::string& path, const void* bytes, std::size_t size, std::string& error);

}  // namespace PlmxmlHost

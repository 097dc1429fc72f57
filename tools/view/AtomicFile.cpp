#include "tools/view/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace PlmxmlHost {

namespace {

/// The longest part of the target's name the temporary's name takes, so that it stays within
/// the longest name a folder holds with its dot and random tail.
constexpr std::size_t longestTemporaryStem = 200;

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

/// The target with a symbolic link followed; the target itself when it is none, or when the
/// link leads nowhere (the link is then replaced).
std::string followed(const std::string& target) {
    struct stat status;
    if (::lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return target;
    char* resolved = ::realpath(target.c_str(), nullptr);
    if (!resolved) return target;
    std::string path(resolved);
    std::free(resolved);
    return path;
}

mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

AtomicFile::AtomicFile(std::string target) : target(std::move(target)) {}

AtomicFile::~AtomicFile() {
    discard();
}

AtomicFile::WriteCall& AtomicFile::writeCall() {
    static WriteCall call = [](int descriptor, const void* bytes, std::size_t size) {
        return ::write(descriptor, bytes, size);
    };
    return call;
}

bool AtomicFile::open(std::string& error) {
    finalPath = followed(target);
    struct stat status;
    const bool exists = ::stat(finalPath.c_str(), &status) == 0;
    if (exists && !S_ISREG(status.st_mode)) {
        descriptor = ::open(finalPath.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        return descriptor >= 0 || fail(errno, error);
    }
    std::string name = folderOf(finalPath);
    if (name != "/") name += '/';
    name += '.' + nameOf(finalPath).substr(0, longestTemporaryStem) + ".XXXXXX";
    descriptor = ::mkostemp(name.data(), O_CLOEXEC);
    if (descriptor < 0) return fail(errno, error);
    temporary = std::move(name);
    // mkostemp makes the file for its owner alone; it gets what a new file or the old one had.
    if (::fchmod(descriptor, exists ? status.st_mode & 07777 : newFileMode()) != 0) return fail(errno, error);
    return true;
}

bool AtomicFile::write(const void* bytes, std::size_t size, std::string& error) {
    const auto* next = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t written = writeCall()(descriptor, next, size);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return fail(errno, error);
        if (written == 0) return fail(EIO, error);
        next += written;
        size -= std::size_t(written);
    }
    return true;
}

bool AtomicFile::close(std::string& error) {
    if (closed) return true;
    // A device or a pipe written in place has nothing to sync (and may refuse to).
    if (!temporary.empty() && ::fsync(descriptor) != 0) return fail(errno, error);
    const int result = ::close(descriptor);
    descriptor = -1;
    if (result != 0) return fail(errno, error);
    closed = true;
    return true;
}

bool AtomicFile::commit(std::string& error) {
    if (!close(error)) return false;
    if (temporary.empty()) return true;
    if (::rename(temporary.c_str(), finalPath.c_str()) != 0) return fail(errno, error);
    temporary.clear();
    // The rename itself reaches the disk with the folder. The file is in place whatever this
    // answers, and some file systems refuse to sync a folder, so it is not a failure.
    const int folder = ::open(folderOf(finalPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

void AtomicFile::discard() {
    if (descriptor >= 0) ::close(descriptor);
    descriptor = -1;
    if (!temporary.empty()) ::unlink(temporary.c_str());
    temporary.clear();
}

bool AtomicFile::fail(int number, std::string& error) {
    discard();
    error = "cannot write '" + target + "': " + std::strerror(number);
    return false;
}

AtomicFileBuffer::int_type AtomicFileBuffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

std::streamsize AtomicFileBuffer::xsputn(const char* bytes, std::streamsize size) {
    if (!failure.empty() || size <= 0) return 0;
    return file.write(bytes, std::size_t(size), failure) ? size : 0;
}

bool writeWholeFile(const std::string& path, const void* bytes, std::size_t size, std::string& error) {
    AtomicFile file(path);
    return file.open(error) && file.write(bytes, size, error) && file.commit(error);
}

}  // namespace PlmxmlHost

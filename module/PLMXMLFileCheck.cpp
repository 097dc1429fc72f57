#include "module/PLMXMLFileCheck.h"

#include "platform/host/znFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

/// How much of an ".xml" file is read to find its root element.
constexpr std::size_t lookLength = 8192;

/// The first `lookLength` bytes of a regular file; "" for anything else. A pipe or a device is
/// never opened, so the look cannot wait.
std::string fileStart(const std::string& path) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::string();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::string();
    std::string text(lookLength, '\0');
    std::size_t size = 0;
    while (size < text.size()) {
        const ssize_t got = ::read(fd, &text[size], text.size() - size);
        if (got > 0) {
            size += static_cast<std::size_t>(got);
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(fd);
    text.resize(size);
    return text;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

bool startsWithPLMXMLRoot(const std::string& text) {
    std::size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    for (;;) {
        while (at < text.size() && isSpace(text[at])) ++at;
        if (at >= text.size() || text[at] != '<') return false;
        const char* close = nullptr;
        if (text.compare(at, 2, "<?") == 0) {
            close = "?>";
        } else if (text.compare(at, 4, "<!--") == 0) {
            close = "-->";
        } else if (text.compare(at, 2, "<!") == 0) {
            close = ">";  // a DOCTYPE; one with an internal subset is not looked into
        } else {
            break;
        }
        const std::size_t end = text.find(close, at + 2);
        if (end == std::string::npos) return false;
        at = end + std::strlen(close);
    }
    static const char root[] = "<PLMXML";
    const std::size_t length = sizeof root - 1;
    if (text.compare(at, length, root) != 0 || at + length >= text.size()) return false;
    const char next = text[at + length];
    return isSpace(next) || next == '>' || next == '/';
}

bool isPLMXMLFile(const std::string& path) {
    if (znFile::hasExtension(path, "plmxml")) return true;
    return znFile::hasExtension(path, "xml") && startsWithPLMXMLRoot(fileStart(path));
}

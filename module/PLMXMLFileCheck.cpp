#include "module/PLMXMLFileCheck.h"

#include "platform/host/znFile.h"
#include "xml/cad/CADTextEncoding.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Kelo::XML::CAD;

namespace {

/// How much text may precede the root element: a prolog longer than this is not a document's.
constexpr std::size_t prologBound = std::size_t(16) << 20;
/// How much of the file one read takes.
constexpr std::size_t blockSize = 8192;
/// The longest root element name looked at, prefix included.
constexpr std::size_t maxRootNameLength = 256;

/// The start of a document as UTF-8 text, read block by block as the look asks for more: a
/// UTF-16 or UTF-32 document (known by its byte order mark) converted as the import converts
/// it, a UTF-8 mark left out. Positions count from the start of the text; the text before a
/// position the look has passed may be let go, so a long comment takes one block of memory.
class DocumentStart {
public:
    /// `read(buffer, room)` answers how many bytes it wrote, 0 at the end.
    explicit DocumentStart(std::function<std::size_t(char*, std::size_t)> read) : read(std::move(read)) {}

    /// Whether the text reaches `count` bytes from `at`, reading on while it does not.
    bool has(std::size_t at, std::size_t count) {
        while (at + count > dropped + text.size())
            if (!readOn()) return false;
        return true;
    }
    char at(std::size_t position) const { return text[position - dropped]; }
    bool startsWith(std::size_t at, const char* word) {
        const std::size_t length = std::strlen(word);
        return has(at, length) && text.compare(at - dropped, length, word) == 0;
    }
    /// The position of the next `word` from `from` on, reading on as far as needed; npos when
    /// the text ends first. The text before `from` is let go.
    std::size_t find(const char* word, std::size_t from) {
        const std::size_t length = std::strlen(word);
        for (;;) {
            forgetBefore(from);
            const std::size_t found = text.find(word, from - dropped);
            if (found != std::string::npos) return dropped + found;
            // Only the last bytes, fewer than the word, may begin it in what follows.
            const std::size_t end = dropped + text.size();
            if (end >= from + length) from = end - (length - 1);
            if (!readOn()) return std::string::npos;
        }
    }
    std::string substring(std::size_t at, std::size_t length) const { return text.substr(at - dropped, length); }

private:
    void forgetBefore(std::size_t position) {
        if (position <= dropped) return;
        text.erase(0, position - dropped);
        dropped = position;
    }

    /// Appends the next block of text; false at the end of the file, at a unit that is no
    /// character, or at the bound.
    bool readOn() {
        if (ended || dropped + text.size() >= prologBound) return false;
        const std::size_t before = text.size();
        const std::size_t kept = pending.size();
        pending.resize(kept + blockSize);
        const std::size_t got = read(&pending[kept], blockSize);
        pending.resize(kept + got);
        if (!markRead) {
            // Four bytes tell UTF-32 from UTF-16 (and a UTF-8 mark from none).
            if (got > 0 && pending.size() < 4) return true;
            const CADByteOrderMark mark = readByteOrderMark(pending.data(), pending.size());
            encoding = mark.encoding;
            pending.erase(0, mark.length);
            markRead = true;
        }
        if (got == 0) ended = true;
        if (encoding == CADTextEncoding::Utf8) {
            text += pending;
            pending.clear();
        } else {
            const std::size_t start = text.size();
            text.resize(start + utf8Room(pending.size(), encoding));
            const CADUtf8Conversion done = convertToUtf8(pending.data(), pending.size(), encoding, &text[start]);
            text.resize(start + done.written);
            pending.erase(0, done.read);
            if (!done.valid) ended = true;
        }
        return got > 0 || text.size() > before;
    }

    std::function<std::size_t(char*, std::size_t)> read;
    std::string text;
    std::size_t dropped = 0;  // text let go before text[0]
    std::string pending;      // bytes read but not yet text: a unit or pair cut by the block's end
    CADTextEncoding encoding = CADTextEncoding::Utf8;
    bool markRead = false;
    bool ended = false;
};

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

/// "PLMXML", or a prefix without ':' followed by ":PLMXML".
bool isPLMXMLRootName(const std::string& name) {
    static const std::string local = "PLMXML";
    if (name == local) return true;
    const std::size_t colon = name.find(':');
    return colon != std::string::npos && colon > 0 && name.compare(colon + 1, std::string::npos, local) == 0;
}

bool opensPLMXMLRoot(DocumentStart& start) {
    std::size_t at = 0;
    for (;;) {
        while (start.has(at, 1) && isSpace(start.at(at))) ++at;
        if (!start.has(at, 1) || start.at(at) != '<') return false;
        const char* close = nullptr;
        std::size_t from = at + 2;
        if (start.startsWith(at, "<?")) {
            close = "?>";
        } else if (start.startsWith(at, "<!--")) {
            close = "-->";
            from = at + 4;
        } else if (start.startsWith(at, "<!")) {
            close = ">";  // a DOCTYPE; one with an internal subset is not looked into
        } else {
            break;
        }
        const std::size_t end = start.find(close, from);
        if (end == std::string::npos) return false;
        at = end + std::strlen(close);
    }
    std::size_t end = at + 1;
    while (start.has(end, 1) && end - at <= maxRootNameLength) {
        const char c = start.at(end);
        if (isSpace(c) || c == '>' || c == '/') return isPLMXMLRootName(start.substring(at + 1, end - at - 1));
        ++end;
    }
    return false;
}

/// Reads a regular file from its start; anything else reads as empty. A pipe or a device is
/// never opened, so the look cannot wait.
class FileReader {
public:
    explicit FileReader(const std::string& path) {
        struct stat status;
        if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return;
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;
    ~FileReader() {
        if (fd >= 0) ::close(fd);
    }
    std::size_t operator()(char* buffer, std::size_t room) {
        if (fd < 0) return 0;
        for (;;) {
            const ssize_t got = ::read(fd, buffer, room);
            if (got >= 0) return static_cast<std::size_t>(got);
            if (errno != EINTR) return 0;
        }
    }

private:
    int fd = -1;
};

}  // namespace

bool startsWithPLMXMLRoot(const std::string& text) {
    std::size_t offset = 0;
    DocumentStart start([&](char* buffer, std::size_t room) {
        const std::size_t count = std::min(room, text.size() - offset);
        std::memcpy(buffer, text.data() + offset, count);
        offset += count;
        return count;
    });
    return opensPLMXMLRoot(start);
}

bool isPLMXMLFile(const std::string& path) {
    if (znFile::hasExtension(path, "plmxml")) return true;
    if (!znFile::hasExtension(path, "xml")) return false;
    FileReader file(path);
    DocumentStart start([&file](char* buffer, std::size_t room) { return file(buffer, room); });
    return opensPLMXMLRoot(start);
}

#include "tools/ProgressLine.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

namespace PlmxmlHost {

ProgressLine::ProgressLine(std::size_t count) : total(count), terminal(::isatty(STDERR_FILENO) == 1) {}

ProgressLine::~ProgressLine() {
    clear();
}

void ProgressLine::show(std::size_t done, const std::string& file) {
    if (!terminal) return;
    std::string line = "[" + std::to_string(done) + "/" + std::to_string(total) + "] reading " + file;
    // One line of the terminal's width at most, so that the next one overwrites it whole.
    winsize size{};
    const std::size_t width = ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 ? size.ws_col - 1 : 79;
    if (line.size() > width) {
        std::size_t cut = width;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
        line.resize(cut);
    }
    std::fprintf(stderr, "\r\033[K%s", line.c_str());
    std::fflush(stderr);
    visible = true;
}

void ProgressLine::clear() {
    if (!visible) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    visible = false;
}

}  // namespace PlmxmlHost

// Each input is a geometry file handed to the host's loader, which must read it or refuse it
// with a log line, within its bounds of time and memory, and leave nothing behind.
#include "platform/host/HostRecords.h"
#include "platform/host/znFastGeometryLoader.h"
#include "platform/host/znLog.h"

#include <Inventor/SoDB.h>
#include <Inventor/fields/SoField.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sanitizer/lsan_interface.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {
/// The input as a file: the loader reads files by path.
int file = -1;
std::string path;

/// The parser's own setup (its global fields, type tables) happens at the first load and lives
/// until the process ends: done here, before the first input, it is not taken for a leak.
void warmUp() {
    static const char text[] = "#VRML V2.0 utf8\nShape { geometry Box { } }\n";
    if (ftruncate(file, 0) != 0 || pwrite(file, text, sizeof text - 1, 0) != ssize_t(sizeof text - 1)) std::abort();
    znFastGeometryLoader loader;
    if (!loader.load(path)) std::abort();
    znHost::resetRecords();
    // The parser's global time field lives as long as the process; once the parser has leaked
    // on an error path (below), it no longer reaches the field through its own tables.
    if (SoField* time = SoDB::getGlobalField("realTime")) __lsan_ignore_object(time);
}

void loadInput() {
    znFastGeometryLoader loader;
    loader.setAddFileInfo(false);
    loader.load(path);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    file = memfd_create("fuzz-geometry.wrl", 0);
    if (file < 0) std::abort();
    path = "/proc/self/fd/" + std::to_string(file);
    znHost::setLogEcho(false);
    warmUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (ftruncate(file, 0) != 0 || pwrite(file, data, size, 0) != ssize_t(size)) std::abort();
    // The VRML parser leaks on some of its own error paths (an instance of a prototype whose
    // fields it cannot read, a named node whose reading fails); that is its fault, not the
    // loader's. So each input is read once with the leak check off, and once more with it on
    // unless the parser refused the text: every input the loader reads, or refuses on its own
    // account, is leak-checked.
    __lsan_disable();
    loadInput();
    __lsan_enable();
    const bool parserRefused = !znLog::lines().empty() &&
                               znLog::lines().back().find("broken VRML") != std::string::npos;
    znHost::resetRecords();
    if (!parserRefused) loadInput();
    znHost::resetRecords();
    return 0;
}

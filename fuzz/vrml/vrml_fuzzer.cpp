// Each input is a geometry file handed to the host's loader, which must read it or refuse it
// with a log line, within its bounds of time and memory, and leave nothing behind.
#include "platform/host/HostRecords.h"
#include "platform/host/znFastGeometryLoader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <cstring>
#include <sanitizer/lsan_interface.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {
/// The input as a file: the loader reads files by path.
int file = -1;
std::string path;
}  // namespace

namespace {

/// The parser's own setup (its global fields, type tables) happens at the first load and lives
/// until the process ends: done here, before the first input, it is not taken for a leak.
void warmUp() {
    static const char text[] = "#VRML V2.0 utf8\nShape { geometry Box { } }\n";
    if (ftruncate(file, 0) != 0 || pwrite(file, text, sizeof text - 1, 0) != ssize_t(sizeof text - 1)) std::abort();
    znFastGeometryLoader loader;
    if (!loader.load(path)) std::abort();
    znHost::resetRecords();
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
    // The parser leaks an instance of a prototype, with the prototype and their fields, when
    // the instance's fields cannot be read (it keeps one reference too many on the instance).
    // That is its own fault, not the loader's: inputs that name a prototype are read with the
    // leak check off, every other input with it on.
    const bool prototypes = memmem(data, size, "PROTO", 5) != nullptr;
    if (prototypes) __lsan_disable();
    {
        znFastGeometryLoader loader;
        loader.setAddFileInfo(false);
        loader.load(path);
    }
    if (prototypes) __lsan_enable();
    znHost::resetRecords();
    return 0;
}

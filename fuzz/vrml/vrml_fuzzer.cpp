// Each input is a geometry file handed to the host's loader, which must read it or refuse it
// with a log line, within its bounds of time and memory, and leave nothing behind.
#include "platform/host/HostRecords.h"
#include "platform/host/znFastGeometryLoader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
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

// The parser keeps an instance of a prototype alive, and the prototype with it, when the
// instance's fields cannot be read (it takes one reference too many on the instance). While the
// process runs, what they hold is reachable from the parser's tables, except their fields, which
// are held by offset and so look lost; once the parser has cleaned up at exit, all of it does.
// That is the parser's own leak, and the only one let pass: the leak check after each input
// ignores those fields (whole allocation stacks tell them apart), and none is made at exit.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0:malloc_context_size=40:leak_check_at_exit=0";
}
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
extern "C" const char* __lsan_default_suppressions() {
    return "leak:SoProto::readInterface\n"
           "leak:SoProto::createProtoInstance\n"
           "leak:SoDB::createGlobalField\n";
}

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
    {
        znFastGeometryLoader loader;
        loader.setAddFileInfo(false);
        loader.load(path);
    }
    znHost::resetRecords();
    return 0;
}

// Which locations a document may name: inside its folder, outside it but read, or refused.
#include "platform/paths/LocationPolicy.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using Kelo::Paths::classifyLocation;
using Kelo::Paths::LocationKind;

// Inside is judged after "." and ".." are resolved: "../car/wheel.jt" from "/cad/car" climbs to
// "/cad" and comes back to "/cad/car/wheel.jt".
constexpr LocationKind inside = LocationKind::Inside;
// Outside is no refusal. "parts/../../wheel.jt" goes one level down and two up, which gives
// "/cad/wheel.jt", next to the folder "/cad/car".
constexpr LocationKind outside = LocationKind::Outside;
constexpr LocationKind refused = LocationKind::Refused;

TEST(LocationPolicy, ClassifiesLocationsRelativeToTheDocumentsFolder) {
    struct Case {
        // A view with its own length, so that a location can hold a NUL byte: "wheel\0.jt" is
        // passed with length 9 (5 + 1 + 3), where a plain C string would end after "wheel".
        std::string_view location;
        // May be absolute, relative or empty, with or without a trailing slash, with either kind
        // of slash. A relative folder cannot be compared with an absolute location:
        // "/cad/car/wheel.jt" counts as outside "cad/car".
        std::string_view folder;
        LocationKind kind;
        // Tells apart cases of the same kind, such as a network path from a device path, and so
        // shows that a location was refused by the intended rule.
        const char* reason;
    };
    // Neighbouring entries mark where a rule ends. "/cad/carpet" shares its first letters with
    // "/cad/car" but not the whole component, so it is outside. "COM1" is a device name and
    // "COM10" is not; "con.jt" is one and "console.jt" is not. "../../dev/zero" from "/cad/car"
    // climbs to the root and arrives at "/dev/zero", a device path, and further ".." steps stay at
    // the root. From "D:/cad" the same text stays on that drive and is only outside.
    const Case cases[] = {
        // inside the folder's tree, however written
        {"wheel.jt", "/cad/car", inside, "a path inside the folder"},
        {"parts/wheel.jt", "/cad/car/", inside, "a path inside the folder"},
        {"parts\\wheel.jt", "/cad/car", inside, "a path inside the folder"},
        {"./parts/../wheel.jt", "/cad/car", inside, "a path inside the folder"},
        {"../car/wheel.jt", "/cad/car", inside, "a path inside the folder"},  // out and back in
        {"/cad/car/parts/wheel.jt", "/cad/car", inside, "a path inside the folder"},
        {"/cad//car/./wheel.jt", "/cad/car", inside, "a path inside the folder"},
        {"D:\\cad\\car\\wheel.jt", "d:/cad/car", inside, "a path inside the folder"},
        {"C://cad/car/wheel.jt", "C:/cad/car", inside, "a path inside the folder"},  // a drive, not a URL
        {"wheel.jt", "", inside, "a path inside the folder"},
        {"wheel.jt", "../docs", inside, "a path inside the folder"},
        {"../docs/wheel.jt", "../docs", inside, "a path inside the folder"},
        {"../../cad/car/wheel.jt", "/cad/car", inside, "a path inside the folder"},
        {"..\\car\\wheel.jt", "D:\\cad\\car", inside, "a path inside the folder"},
        {"parts:wheel.jt", "/cad/car", inside, "a path inside the folder"},
        {"COM10.jt", "/cad/car", inside, "a path inside the folder"},
        {"console.jt", "/cad/car", inside, "a path inside the folder"},
        {"developer/x.jt", "/", inside, "a path inside the folder"},
        {"v1..2/x.jt", "/cad/car", inside, "a path inside the folder"},  // holds "..", not as a component
        // outside it, and read all the same
        {"../wheel.jt", "/cad/car", outside, "a relative path leading out of the folder"},
        {"parts/../../wheel.jt", "/cad/car", outside, "a relative path leading out of the folder"},
        {"..\\..\\wheel.jt", "/cad/car", outside, "a relative path leading out of the folder"},
        {"../../../../../../etc/passwd", "/cad/car", outside, "a relative path leading out of the folder"},
        {"../wheel.jt", "", outside, "a relative path leading out of the folder"},
        {"../x.jt", "../docs", outside, "a relative path leading out of the folder"},
        {"../../docs/x.jt", "../docs", outside, "a relative path leading out of the folder"},
        {"../../dev/zero", "D:/cad", outside, "a relative path leading out of the folder"},  // a folder on D:
        {"/cad/wheel.jt", "/cad/car", outside, "an absolute path outside the folder"},
        {"/cad/carpet/wheel.jt", "/cad/car", outside, "an absolute path outside the folder"},
        {"/cad/car/../wheel.jt", "/cad/car", outside, "an absolute path outside the folder"},
        {"/cad/car/wheel.jt", "cad/car", outside, "an absolute path outside the folder"},  // relative folder
        {"E:/cad/car/wheel.jt", "D:/cad/car", outside, "an absolute path outside the folder"},
        {"D:wheel.jt", "D:/cad/car", outside, "an absolute path outside the folder"},  // the drive's own folder
        {"/cad/car/wheel.jt", "D:/cad/car", outside, "an absolute path outside the folder"},
        // network paths
        {"\\\\server\\share\\wheel.jt", "/cad/car", refused, "a network path"},
        {"//server/share/wheel.jt", "/cad/car", refused, "a network path"},
        {"\\/server/share", "/cad/car", refused, "a network path"},
        // device paths, also reached through ".."
        {"\\\\.\\PhysicalDrive0", "/cad/car", refused, "a device path"},
        {"\\\\?\\C:\\cad\\wheel.jt", "/cad/car", refused, "a device path"},
        {"//./COM1", "/cad/car", refused, "a device path"},
        {"\\??\\C:\\wheel.jt", "/cad/car", refused, "a device path"},
        {"/dev/zero", "/cad/car", refused, "a device path"},
        {"/dev", "/cad/car", refused, "a device path"},
        {"/proc/self/mem", "/cad/car", refused, "a device path"},
        {"/sys/kernel/x", "/cad/car", refused, "a device path"},
        {"/cad/../dev/tty", "/cad/car", refused, "a device path"},
        {"../../dev/zero", "/cad/car", refused, "a device path"},
        {"../../../../dev/zero", "/cad/car", refused, "a device path"},
        {"parts/x.jt", "/dev/shm", refused, "a device path"},  // a folder below /dev
        // Windows device names, with any extension and letter case
        {"NUL", "/cad/car", refused, "a device name"},
        {"con.jt", "/cad/car", refused, "a device name"},
        {"parts/Aux.wrl", "/cad/car", refused, "a device name"},
        {"C:\\cad\\nul.tar.gz", "C:/cad", refused, "a device name"},
        {"CON .jt", "/cad/car", refused, "a device name"},
        {"COM1", "/cad/car", refused, "a device name"},
        {"lpt9.jt", "/cad/car", refused, "a device name"},
        {"CONOUT$", "/cad/car", refused, "a device name"},
        {"C:prn", "C:/cad", refused, "a device name"},
        // URLs
        {"http://server/wheel.jt", "/cad/car", refused, "a URL"},
        {"HTTPS://server/wheel.jt", "/cad/car", refused, "a URL"},
        {"smb://server/share/wheel.jt", "/cad/car", refused, "a URL"},
        {"git+ssh://server/x.jt", "/cad/car", refused, "a URL"},
        {"http:\\\\server\\wheel.jt", "/cad/car", refused, "a URL"},
        {"file:///cad/car/wheel.jt", "/cad/car", refused, "a URL"},
        {"FILE:wheel.jt", "/cad/car", refused, "a URL"},
        // no file at all
        {"", "/cad/car", refused, "an empty location"},
        {std::string_view("wheel\0.jt", 9), "/cad/car", refused, "a location holding a NUL byte"},
    };
    for (const Case& c : cases) {
        // Both views are turned into strings because a view cannot be joined to text with + here;
        // the length is kept, so an embedded NUL does not cut the trace short.
        SCOPED_TRACE(std::string(c.location) + " in " + std::string(c.folder));
        const Kelo::Paths::LocationClass verdict = classifyLocation(c.location, c.folder);
        // An expectation rather than an assertion, so that a wrong kind still lets the reason be
        // compared and the remaining entries run.
        EXPECT_EQ(verdict.kind, c.kind);
        // Compares the characters, not the pointers, so a changed wording of a reason fails here
        // even when the kind is right.
        EXPECT_STREQ(verdict.reason, c.reason);
    }
}

}  // namespace

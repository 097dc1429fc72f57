#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Kelo {
namespace Paths {

/// Where a file that a document names lies, seen from the document's folder.
enum class LocationKind {
    Inside,   ///< the folder or below it
    Outside,  ///< a local file elsewhere: read all the same, and worth naming to the user
    Refused,  ///< not a local file (a network share, a URL, a device): never opened
};

/// The verdict on one location, with its reason: a phrase that completes "it is ...", such as
/// "a network path" or "an absolute path outside the folder".
struct LocationClass {
    LocationKind kind;
    const char* reason;
};

/// Classifies the location texts that the documents of one folder name, by the text alone:
/// nothing is looked up on disk, and links are not followed. '/' and '\' both separate.
/// Refused, in this order: an empty text or one holding a NUL byte; device paths ("\\.\",
/// "\\?\", "\??\", either separator); network paths ("\\server\share", "//server/share"); URLs
/// ("scheme://", any "file:"); a last component that is a Windows device name (CON, PRN, AUX,
/// NUL, COM1 to COM9, LPT1 to LPT9, CONIN$, CONOUT$, in any letter case, with any extension); and
/// what lies below /dev, /proc or /sys. Otherwise a relative location is joined to the folder,
/// "." and ".." are taken out, and the result is Inside when it lies in the folder's tree,
/// Outside when not. A drive letter ("D:/cad", "D:cad") makes a location absolute, and drive
/// letters compare without letter case. The folder should be absolute: an absolute location is
/// Inside only below an absolute folder, and a relative location that leaves a relative folder
/// is Outside whatever it reaches.
class LocationPolicy {
public:
    explicit LocationPolicy(std::string_view folder);
    /// The verdict on one location; costs no allocation.
    LocationClass classify(std::string_view location) const;

private:
    std::string folder;
    /// The folder's components with "." and ".." taken out, as offset and length in `folder`.
    std::vector<std::pair<std::size_t, std::size_t>> components;
    char drive = 0;  ///< lower case; 0 for none
    bool rooted = false;
    bool folderBelowDevices = false;  ///< the folder lies below /dev, /proc or /sys
};

/// LocationPolicy(folder).classify(location), for a single location.
LocationClass classifyLocation(std::string_view location, std::string_view folder);

}  // namespace Paths
}  // namespace Kelo

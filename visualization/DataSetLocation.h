#pragma once
#include <string>

namespace Kelo {
namespace Visualization {

/// The path of a data-set file as the geometry loading takes it: '\' separators read as '/', then
/// each %XX escape decoded (a '%' not followed by two hexadecimal digits stays as written). A
/// decoded NUL byte stays, for the location policy to refuse.
std::string dataSetFileLocation(const std::string& locationRef);

/// True for the formats of data-set files that are geometry, compared without letter case:
/// "jt", and "wrl" or "vrml" (read as "WRL").
bool isRenderingFileFormat(const std::string& format);

}  // namespace Visualization
}  // namespace Kelo

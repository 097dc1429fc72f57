#pragma once
#include "xml/cad/CADUserData.h"

#include <string>

namespace Kelo {
namespace Visualization {

/// The word the user data text writes for a value type: "intlist" for Ints, "datetime" for
/// DateTime, the attribute word for the others; "" for a number outside the enumeration.
const char* userValueTypeWord(XML::CAD::UserValueType type);

/// The user values as one line, <UserData><UserValue type="int" title="Count" value="3">
/// </UserValue>...</UserData> without the break; titles and values go out exactly as stored,
/// quotes, ampersands and angle brackets included.
std::string userDataText(const XML::CAD::CADUserData& userData);
/// The values of both (either may be null) as one such line, those of `first` first.
std::string userDataText(const XML::CAD::CADUserData* first, const XML::CAD::CADUserData* second);

}  // namespace Visualization
}  // namespace Kelo

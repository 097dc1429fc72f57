/*
 * Turns the location written for a data-set file into a plain path in one pass, and recognises
 * geometry formats by name without regard to ASCII letter case.
 */
#include "visualization/DataSetLocation.h"

#include <cstddef>

namespace Kelo {
namespace Visualization {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

/// Equal letter for letter, ASCII letters compared without case.
bool equalWithoutCase(const std::string& text, const char* word) {
    std::size_t i = 0;
    for (; i < text.size() && word[i]; ++i) {
        // Only `text` is folded, so `word` must be given in lower case.
        const char a = text[i] >= 'A' && text[i] <= 'Z' ? char(text[i] - 'A' + 'a') : text[i];
        if (a != word[i]) return false;
    }
    return i == text.size() && !word[i];
}

}  // namespace

std::string dataSetFileLocation(const std::string& locationRef) {
    std::string location;
    location.reserve(locationRef.size());
    for (std::size_t i = 0; i < locationRef.size(); ++i) {
        const char c = locationRef[i];
        if (c == '\\') {
            location += '/';
            continue;
        }
        // The bound keeps both digits inside the text: a trailing "%4" is copied as written.
        if (c == '%' && i + 2 < locationRef.size() && hexValue(locationRef[i + 1]) >= 0 &&
            hexValue(locationRef[i + 2]) >= 0) {
            // "%2F" gives 2 * 16 + 15 = 47, a '/'. The decoded character is not read again, so
            // "%2541" becomes "%41" and not "A".
            const char decoded = static_cast<char>(hexValue(locationRef[i + 1]) * 16 + hexValue(locationRef[i + 2]));
            location += decoded;
            i += 2;
            continue;
        }
        location += c;
    }
    return location;
}

bool isRenderingFileFormat(const std::string& format) {
    return equalWithoutCase(format, "jt") || equalWithoutCase(format, "wrl") || equalWithoutCase(format, "vrml");
}

}  // namespace Visualization
}  // namespace Kelo

/*
 * Builds one self-contained HTML page in memory by filling marked places in a built-in template,
 * then hands it to writeWholeFile in one piece. The three.js bundle and its licence are read from
 * the viewer folder first, so a missing one ends the call before anything is written. What goes in
 * is encoded for where it lands: base64 for the bundle and the binary scene, entities for the
 * title and licence, a JSON escape for the entries. The style sheet and the viewer's code go in
 * unchanged.
 */
#include "tools/view/HtmlPage.h"

#include "tools/view/AtomicFile.h"
#include "tools/view/HtmlViewerFiles.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace PlmxmlHost {

namespace {

// Three bytes become four digits, and "=" fills up a last group of one or two bytes: "M" gives
// "TQ==", "Ma" gives "TWE=".
std::string base64(const std::string& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The step through unsigned char matters where char is signed: a byte of 0x80 or above
        // would extend its sign over the upper bits, and v >> 18 would index past the digits.
        const unsigned v = unsigned(static_cast<unsigned char>(bytes[i])) << 16 |
                           unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                           unsigned(static_cast<unsigned char>(bytes[i + 2]));
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += digits[(v >> 6) & 63];
        out += digits[v & 63];
    }
    if (i < bytes.size()) {
        const bool two = i + 1 < bytes.size();
        const unsigned v = unsigned(static_cast<unsigned char>(bytes[i])) << 16 |
                           (two ? unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8 : 0u);
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += two ? digits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}


/// JSON inside a script element: a "<" can stand only in a string, where \u003c means the same
/// and no "</script>" or "<!--" in a name can end or change the element.
std::string scriptSafeJson(const std::string& json) {
    std::string out;
    out.reserve(json.size());
    for (char c : json) {
        if (c == '<')
            out += "\\u003c";
        else
            out += c;
    }
    return out;
}

// An empty file counts as read and leaves text empty, so a caller that needs content has to test
// for it, as writeHtmlPage does for the bundle.
bool readFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream out;
    out << in.rdbuf();
    text = std::move(out).str();
    return bool(in) || in.eof();
}

}  // namespace

// One pass over the input, so the "&" of an inserted entity is not escaped again: "a<b&c" gives
// "a&lt;b&amp;c". An apostrophe stays as it is, so attribute values need double quotes.
std::string htmlEscaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string viewerDirectory() {
    const char* set = std::getenv("PLMXML_VIEWER_DIR");
    // A variable that is set but empty counts as not set.
    if (set && *set) return set;
#ifdef PLMXML_DEFAULT_VIEWER_DIR
    return PLMXML_DEFAULT_VIEWER_DIR;
#else
    return std::string();
#endif
}

bool writeHtmlPage(const HtmlPageParts& parts, const std::string& viewerDir, const std::string& path,
                   std::string& error) {
    std::string three, licence;
    const std::string module = viewerDir + "/three-bundle.js";
    // The test for an empty folder comes first, as the path would otherwise be "/three-bundle.js"
    // at the file system's root.
    if (viewerDir.empty() || !readFile(module, three) || three.empty() ||
        !readFile(viewerDir + "/node_modules/three/LICENSE", licence)) {
        error = "cannot write a page without three.js (no " + (viewerDir.empty() ? "viewer folder" : module) +
                "): run scripts/install-viewer, or set PLMXML_VIEWER_DIR to the folder it filled";
        return false;
    }
    const std::string title = htmlEscaped(parts.title);
    // The template's places, each filled once where it stands; what goes in is never searched.
    const std::pair<const char*, std::string> fills[] = {
        {"@TITLE@", title},
        {"@STYLE@", viewerCss},
        {"@THREE@", base64(three)},
        {"@THREE_LICENCE@", htmlEscaped(licence)},
        {"@ENTRIES@", scriptSafeJson(parts.entriesJson)},
        {"@SCENE@", base64(parts.glb)},
        {"@VIEWER@", viewerJs},
    };
    const std::string page = viewerHtml;
    std::string out;
    std::size_t done = 0;
    // done is the end of the template text already dealt with. An "@" that starts none of the
    // places is passed over and copied with the next stretch.
    for (std::size_t at = page.find('@'); at != std::string::npos; at = page.find('@', at + 1)) {
        for (const auto& [place, text] : fills) {
            const std::size_t length = std::strlen(place);
            if (page.compare(at, length, place) != 0) continue;
            out.append(page, done, at - done);
            out += text;
            done = at + length;
            // The loop goes on from at + 1, just behind the place: "@TITLE@" found at 10 sets done
            // to 17 and at to 16, so its closing "@" is not tried as an opening one.
            at = done - 1;
            break;
        }
    }
    out.append(page, done, std::string::npos);
    return writeWholeFile(path, out.data(), out.size(), error);
}

}  // namespace PlmxmlHost

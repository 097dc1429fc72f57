#pragma once
#include <string>

namespace PlmxmlHost {

/// What one page shows.
struct HtmlPageParts {
    std::string title;        ///< the file's name
    std::string glb;          ///< the scene as binary glTF
    std::string entriesJson;  ///< the entries, a JSON array as the page's code reads it
};

/// The folder that scripts/install-viewer filled: $PLMXML_VIEWER_DIR when set, else the one the
/// build was told of.
std::string viewerDirectory();

/// Text as HTML or XML element content or attribute value: & < > " escaped.
std::string htmlEscaped(const std::string& text);

/// Writes one self-contained HTML page to `path`: the viewer's HTML, CSS and code, three.js
/// from `viewerDir` (its module and its licence), the entries and the glTF, every part escaped
/// for where it stands, so that the page opens offline from a file. The file appears whole or not
/// at all (AtomicFile). False with `error` set when three.js is not installed there (one line
/// that says what to run) or the file cannot be written.
bool writeHtmlPage(const HtmlPageParts& parts, const std::string& viewerDir, const std::string& path,
                   std::string& error);

}  // namespace PlmxmlHost

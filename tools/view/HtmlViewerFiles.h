#pragma once

namespace PlmxmlHost {

// The page's own files from tools/html, built into the runner (HtmlViewerFiles.cpp is made from
// them at build time).
extern const char viewerHtml[];  ///< the page, with @NAME@ where the parts go
extern const char viewerCss[];
extern const char viewerJs[];

}  // namespace PlmxmlHost

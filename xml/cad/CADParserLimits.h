#pragma once

namespace Kelo {
namespace XML {
namespace CAD {

/// A cheap look over raw XML text, before it is parsed: true when element tags nest deeper than
/// `maxDepth` levels, or a start tag holds more than `maxAttributes` attributes (the parser
/// checks each new attribute against all earlier ones of its element), or the text is one the
/// look cannot follow. The look reads the text by the parser's own rules (markup, quoted values,
/// character references, UTF-8 lead bytes once the document is UTF-8), so wherever the parser
/// goes on it has counted at least what the parser meets. Reads up to the terminating NUL; the
/// text must be followed by at least three more NUL bytes, as the parser needs too.
bool exceedsParserLimits(const char* text, unsigned int maxDepth, unsigned int maxAttributes);

} // namespace CAD
} // namespace XML
} // namespace Kelo

#pragma once

namespace Kelo {
namespace XML {
namespace CAD {

/// A cheap look over raw XML text, before it is parsed: true when element tags nest deeper than
/// `maxDepth` levels, or a start tag holds more than `maxAttributes` attributes (the parser
/// checks each new attribute against all earlier ones of its element). Comments, CDATA sections, quoted attribute values, processing instructions,
/// declarations and the DOCTYPE are passed over the way the parser passes over them, so the
/// parser never meets more than was counted. Reads up to the terminating NUL.
bool exceedsParserLimits(const char* text, unsigned int maxDepth, unsigned int maxAttributes);

} // namespace CAD
} // namespace XML
} // namespace Kelo

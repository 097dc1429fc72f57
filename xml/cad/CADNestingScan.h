#pragma once

namespace Kelo {
namespace XML {
namespace CAD {

/// A cheap look over raw XML text, before it is parsed: true when element tags nest deeper than
/// `limit` levels. Comments, CDATA sections, quoted attribute values, processing instructions,
/// declarations and the DOCTYPE are passed over the way the parser passes over them, so the
/// parser never meets more nesting than was counted. Reads up to the terminating NUL.
bool nestsDeeperThan(const char* text, unsigned int limit);

} // namespace CAD
} // namespace XML
} // namespace Kelo

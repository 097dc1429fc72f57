#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Kelo {
namespace XML {
namespace CAD {

/// Splits a reference at its first '#': the text before it goes to `file`, the text after it to
/// `id`. Without a '#', `id` is the whole reference and `file` is left untouched. Answers true
/// exactly when the reference names another file (a non-empty text before the '#').
bool splitReference(const std::string& ref, std::string& file, std::string& id);

/// The id part of a reference: the text after the first '#', or the whole text without one.
std::string referenceId(const std::string& ref);
/// The same id part, as a view into `ref`.
std::string_view referenceIdPart(std::string_view ref);

/// True when both lists are equally long and agree position by position in their id parts.
bool sameReferences(const std::vector<std::string>& a, const std::vector<std::string>& b);

/// Appends the white-space separated words of a "...Refs" value to `list`, '#' kept.
void readReferenceList(const std::string& text, std::vector<std::string>& list);

/// Replaces `list` with the numbers of `text`, read word by word as a stream reads floats;
/// reading stops at the end or at the first word that is not a number.
void readFloatList(const std::string& text, std::vector<float>& list);

/// Appends the numbers of the `size` bytes at `text` to `list`, read as `readFloatList` reads.
void appendFloatList(const char* text, std::size_t size, std::vector<float>& list);

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

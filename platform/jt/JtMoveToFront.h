#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace jt {

/// The recency window of the move-to-front codec: the values last used, most recent first.
constexpr std::size_t kMoveToFrontWindow = 16;

/// Undoes the move-to-front codec of third-generation packets (codec 5): each offset is -1 for the
/// next of `windowValues`, which then enters the window at the front (the entry at the back
/// leaving a full window), or the position in the window of a value used before, which moves to
/// the front. Sets `out` to one value per offset; false, with `out` empty, for an offset outside
/// the window, window values running out, or window values left over.
bool undoMoveToFront(const std::vector<std::int32_t>& windowValues, const std::vector<std::int32_t>& offsets,
                     std::vector<std::int32_t>& out);

}  // namespace jt

#include "platform/jt/JtMoveToFront.h"

namespace jt {

bool undoMoveToFront(const std::vector<std::int32_t>& windowValues, const std::vector<std::int32_t>& offsets,
                     std::vector<std::int32_t>& out) {
    out.clear();
    out.reserve(offsets.size());
    std::int32_t window[kMoveToFrontWindow];
    std::size_t used = 0, next = 0;
    for (const std::int32_t offset : offsets) {
        std::int32_t value;
        std::size_t from;  // the entries before it move back one
        if (offset == -1) {
            if (next == windowValues.size()) return out.clear(), false;
            value = windowValues[next++];
            if (used < kMoveToFrontWindow) ++used;
            from = used - 1;
        } else {
            if (offset < 0 || std::size_t(offset) >= used) return out.clear(), false;
            from = std::size_t(offset);
            value = window[from];
        }
        for (std::size_t i = from; i > 0; --i) window[i] = window[i - 1];
        window[0] = value;
        out.push_back(value);
    }
    if (next != windowValues.size()) return out.clear(), false;
    return true;
}

}  // namespace jt

#include "platform/jt/JtMoveToFront.h"

namespace jt {

bool undoMoveToFront(const std::vector<std::int32_t>& windowValues, const std::vector<std::int32_t>& offsets,
                     std::vector<std::int32_t>& out) {
    static_assert((kMoveToFrontWindow & (kMoveToFrontWindow - 1)) == 0, "the ring wraps by a mask");
    constexpr std::size_t mask = kMoveToFrontWindow - 1;
    out.resize(offsets.size());
    // The window as a ring: entry k at ring[(front + k) & mask]. Most offsets are new values, which
    // enter by moving the front back one place (over the entry leaving a full window), and small
    // positions, so that only the entries before the moved one shift, and mostly none.
    std::int32_t ring[kMoveToFrontWindow] = {};
    std::size_t front = 0, used = 0, next = 0;
    const std::int32_t* fresh = windowValues.data();
    const std::size_t freshCount = windowValues.size();
    std::int32_t* written = out.data();
    for (const std::int32_t offset : offsets) {
        std::int32_t value;
        if (offset == -1) {
            if (next == freshCount) return out.clear(), false;
            value = fresh[next++];
            used += used < kMoveToFrontWindow;
            front = (front - 1) & mask;
        } else {
            if (std::uint32_t(offset) >= used) return out.clear(), false;
            std::size_t at = (front + std::size_t(offset)) & mask;
            value = ring[at];
            for (std::size_t k = std::size_t(offset); k > 0; --k) {
                const std::size_t before = (at - 1) & mask;
                ring[at] = ring[before];
                at = before;
            }
        }
        ring[front] = value;
        *written++ = value;
    }
    if (next != freshCount) return out.clear(), false;
    return true;
}

}  // namespace jt

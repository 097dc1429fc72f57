/*
 * Decodes signed values of varying bit width: each value opens with a bit telling whether the
 * running width changes, then carries a two's complement field of that width.
 */
#include "platform/jt/JtSymbolCodecs.h"

namespace jt {

bool decodeBitlength(CodeText& code, std::size_t count, std::int32_t* out) {
    constexpr int kStep = 2;
    int width = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t bit = 0;
        if (!code.take(1, bit)) return false;
        if (bit) {
            // A run of equal bits, each a step up (1) or down (0), ended by the other bit.
            std::uint32_t direction = 0;
            if (!code.take(1, direction)) return false;
            for (;;) {
                width += direction ? kStep : -kStep;
                if (width < 0 || width > 32) return false;
                if (!code.take(1, bit)) return false;
                if (bit != direction) break;
            }
        }
        std::uint32_t field = 0;
        if (!code.take(unsigned(width), field)) return false;
        if (width == 0) {
            out[i] = 0;
        } else if (width == 32) {
            out[i] = std::int32_t(field);
        } else {
            // Extends the field's sign to 32 bits: at width 4, field 1101 is 13, 13 ^ 8 gives 5,
            // and 5 - 8 gives -3.
            const std::uint32_t sign = 1u << (width - 1);
            out[i] = std::int32_t((field ^ sign) - sign);
        }
    }
    return true;
}

}  // namespace jt

/*
 * Reads quantizer ranges and maps integer codes back to floats. A code of 0 gives the minimum and
 * the largest code the maximum: with range 0 to 9 and 2 bits, code 1 gives 1 * 9 / 3 = 3.
 */
#include "platform/jt/JtQuantizer.h"

#include <cmath>

namespace jt {

float UniformQuantizer::dequantize(std::uint32_t code) const {
    const std::uint32_t maxCode = bits < 32 ? (1u << bits) - 1u : 0xffffffffu;
    // Zero bits leave no steps, and the division below would be by zero.
    if (maxCode == 0) return min;
    // The inverse of the encoder's code = (value - min) * maxCode / (max - min) + 0.5.
    return float(double(min) + double(code) * (double(max) - double(min)) / double(maxCode));
}

bool readUniformQuantizer(ByteReader& in, UniformQuantizer& out) {
    out.min = in.f32();
    out.max = in.f32();
    out.bits = in.u8();
    if (!in.ok()) return false;
    if (out.bits > 32 || !std::isfinite(out.min) || !std::isfinite(out.max)) return in.fail(), false;
    return true;
}

bool readPointQuantizer(ByteReader& in, PointQuantizer& out) {
    for (UniformQuantizer& axis : out.axis)
        if (!readUniformQuantizer(in, axis)) return false;
    return true;
}

}  // namespace jt

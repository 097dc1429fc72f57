#pragma once
#include <cstdint>

#include "platform/jt/JtByteReader.h"

namespace jt {

/// A scalar quantizer whose range [min, max] is cut into 2^bits - 1 equal steps (8.1.7, 8.2.1).
struct UniformQuantizer {
    float min = 0.0f;
    float max = 0.0f;
    std::uint8_t bits = 0;

    /// The value a code stands for: min plus code steps; a quantizer of no bits gives min.
    float dequantize(std::uint32_t code) const;
};

/// Reads Uniform Quantizer Data (F32 min, F32 max, U8 bits); fails the reader for more than 32
/// bits or a range that is not finite.
bool readUniformQuantizer(ByteReader& in, UniformQuantizer& out);

/// Point Quantizer Data (8.1.4): one uniform quantizer per coordinate, x, y, z.
struct PointQuantizer {
    UniformQuantizer axis[3];
};
bool readPointQuantizer(ByteReader& in, PointQuantizer& out);

}  // namespace jt

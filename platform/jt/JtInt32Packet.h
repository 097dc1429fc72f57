#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/jt/JtByteReader.h"

namespace jt {

/// The predictor an Int32 Compressed Data Packet's values were run through before coding
/// (reference 8.1.1, Predictor Type); the numbers are the file's.
enum class Predictor : std::uint8_t {
    Lag1 = 0,
    Lag2 = 1,
    Stride1 = 2,
    Stride2 = 3,
    StripIndex = 4,
    Ramp = 5,
    Xor1 = 6,
    Xor2 = 7,
    None = 8,
};

/// Which layout a packet has. The field being read decides it, never the bytes: JT 8 packets
/// everywhere in 8.x files and outside the mesh data of 9.x; the second generation in the
/// topologically compressed mesh data of 9.x; the third generation in that of 10.x.
enum class PacketGeneration : std::uint8_t { jt8, second, third };

/// The most values one packet may announce; a larger count is refused before anything is
/// allocated.
constexpr std::size_t kMaxPacketValues = std::size_t(1) << 24;

/// Reads one Int32 Compressed Data Packet (8.1.1) at the reader's position: the codec type, the
/// probability contexts, the out-of-band values (a nested packet), the code text, and decodes it
/// with the Null, Bitlength, Huffman or Arithmetic codec, then undoes `predictor`. Answers false,
/// with `out` empty and the reader failed, for a packet that is truncated, inconsistent or
/// announces more than `maxValues` values.
bool readInt32Packet(ByteReader& in, Predictor predictor, std::vector<std::int32_t>& out,
                     std::size_t maxValues = kMaxPacketValues, PacketGeneration generation = PacketGeneration::jt8);

/// Turns residuals back into values in place (the reference's "unpack residuals"): the first four
/// values are primers, every later one is its residual plus (or, for Xor1/Xor2, xor) the value
/// predicted from those already restored. Arithmetic wraps as 32-bit two's complement.
void unpackResiduals(Predictor predictor, std::int32_t* values, std::size_t count);

}  // namespace jt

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

/// The most values a second- or third-generation packet may give per byte it takes. Their codes
/// can take no bits at all (fixed-width Bitlength fields of width 0, an Arithmetic table of one
/// entry), so that a packet of 13 bytes may stand for a long constant stream, such as the valences
/// of a large mesh; this bounds what so few bytes may ask for (3.4 million values from 13 bytes).
constexpr std::size_t kMaxValuesPerPacketByte = std::size_t(1) << 18;

/// Reads one Int32 Compressed Data Packet at the reader's position, decodes it and undoes
/// `predictor` (the primers and predictions are those of every generation; values nested inside
/// the packet are not predicted). Answers false, with `out` empty and the reader failed, for a
/// packet that is truncated, inconsistent or announces more than `maxValues` values.
///
/// - `jt8` (8.1.1): the codec type, the probability contexts, the out-of-band values (a nested
///   packet), the code text as a VecU32; the Null, Bitlength, Huffman or Arithmetic codec.
/// - `second` (9.5 8.1.2, "Mk. 2"): the value count (0: nothing follows), the codec type, then
///   Null: a byte count and the values; Bitlength or Arithmetic: a bit count and just the words
///   that hold it, for Arithmetic then one probability context table and the out-of-band packet
///   (always, itself a second-generation packet); Chopper: the chop bits, 0 for one nested packet
///   of the values, else the bias, the span bits and the packets of the high and the low bits.
/// - `third` (10.x): as `second`, with the 10.x Bitlength header and probability context, the
///   out-of-band packet only when the context has an escape entry, and Move-to-Front: a packet of
///   window values and one of window offsets.
///
/// Nested packets are bounded in depth; a later-generation packet gives no more than
/// kMaxValuesPerPacketByte values per byte it takes, and the two halves of a chopped packet, like
/// the window offsets, must have as many values as the packet.
bool readInt32Packet(ByteReader& in, Predictor predictor, std::vector<std::int32_t>& out,
                     std::size_t maxValues = kMaxPacketValues, PacketGeneration generation = PacketGeneration::jt8);

/// Turns residuals back into values in place (the reference's "unpack residuals"): the first four
/// values are primers, every later one is its residual plus (or, for Xor1/Xor2, xor) the value
/// predicted from those already restored. Arithmetic wraps as 32-bit two's complement.
void unpackResiduals(Predictor predictor, std::int32_t* values, std::size_t count);

}  // namespace jt

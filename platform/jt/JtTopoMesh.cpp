/*
 * Fills a MeshTopologyStreams front to back from one reader, where only the reader's position ties
 * a packet to its field, so the order of the reads is the format itself. Each packet goes through
 * readField, which names the field in `why` when decoding fails. The eighth set of attribute masks
 * is too wide for one packet, so further packets are merged into it by addUpperBits, with shifts
 * and masks chosen by the packet generation. The first failure ends the read and leaves `out`
 * partly filled.
 */
#include "platform/jt/JtTopoMesh.h"

namespace jt {
namespace {

/// The reasons a read gives for the fields.
const char* const degreeField = "a face degree packet of a shape cannot be decoded";
const char* const maskField = "a face attribute mask packet of a shape cannot be decoded";

bool readField(ByteReader& in, Predictor predictor, PacketGeneration generation, std::vector<std::int32_t>& out,
               const char* field, ReadError& why) {
    if (readInt32Packet(in, predictor, out, kMaxPacketValues, generation)) return true;
    why = in.error(ReadErrorKind::CodecMalformed, field);
    return false;
}

/// The upper part of the eighth masks: as long as the lower part, or empty for none set.
bool addUpperBits(const std::vector<std::int32_t>& part, unsigned shift, std::uint32_t keep,
                  std::vector<std::uint64_t>& masks, ReadError& why) {
    if (part.empty()) return true;
    if (part.size() != masks.size())
        return why = ReadError(ReadErrorKind::TopologyMalformed,
                               "the upper attribute mask bits of a shape hold {count} values for {limit} masks",
                               std::int64_t(part.size()), masks.size()),
               false;
    // The cast to uint32_t comes before the widening so that a negative packet value does not
    // spread its sign over the upper half of the mask. With a shift of 30, a part value of 1 sets
    // bit 30.
    for (std::size_t i = 0; i < masks.size(); ++i) masks[i] |= std::uint64_t(std::uint32_t(part[i]) & keep) << shift;
    return true;
}

}  // namespace

bool readMeshTopology(ByteReader& in, PacketGeneration generation, MeshTopologyStreams& out, ReadError& why) {
    out = MeshTopologyStreams();
    for (std::vector<std::int32_t>& degrees : out.faceDegrees)
        if (!readField(in, Predictor::None, generation, degrees, degreeField, why)) return false;
    if (!readField(in, Predictor::None, generation, out.vertexValences,
                   "the vertex valence packet of a shape cannot be decoded", why) ||
        !readField(in, Predictor::None, generation, out.vertexGroups,
                   "the vertex group packet of a shape cannot be decoded", why) ||
        !readField(in, Predictor::Lag1, generation, out.vertexFlags,
                   "the vertex flag packet of a shape cannot be decoded", why))
        return false;

    // The second generation keeps 30 bits in a packet, the third 32.
    const bool thirty = generation != PacketGeneration::third;
    // Where packets keep 30 bits, the top two bits of a decoded value are not mask bits: -1 must
    // become 0x3fffffff, or it would set bits 30 and 31, which belong to the next packet.
    const std::uint32_t low = thirty ? 0x3fffffffu : 0xffffffffu;
    std::vector<std::int32_t> part;
    for (std::vector<std::uint64_t>& masks : out.attributeMasks) {
        if (!readField(in, Predictor::None, generation, part, maskField, why)) return false;
        masks.resize(part.size());
        for (std::size_t i = 0; i < part.size(); ++i) masks[i] = std::uint32_t(part[i]) & low;
    }
    // Context 7 takes every degree from 9 up to 64, so its masks can outgrow one packet. A face of
    // degree 40 needs bits 0 to 39: with 30-bit packets, the last ten come from the second one.
    std::vector<std::uint64_t>& eighth = out.attributeMasks[7];
    if (!readField(in, Predictor::None, generation, part, maskField, why) ||
        !addUpperBits(part, thirty ? 30 : 32, low, eighth, why))
        return false;
    // Two 30-bit parts reach bit 59, so a third packet supplies bits 60 to 63, and only its low
    // four bits fit.
    if (thirty && (!readField(in, Predictor::None, generation, part, maskField, why) ||
                   !addUpperBits(part, 60, 0xfu, eighth, why)))
        return false;

    const std::int32_t words = in.i32();
    if (in.ok() && words < 0)
        return why = ReadError(ReadErrorKind::ElementMalformed,
                               "the high-degree attribute masks of a shape claim {count} words", words),
               false;
    // The claimed size is held against the input before the resize, so a false count fails here
    // and not as a huge allocation. Negative counts are turned away first because the unsigned
    // conversion would make them enormous.
    if (!in.fits(std::uint64_t(words), 4))
        return why = in.error(ReadErrorKind::Truncated, "the high-degree attribute masks of a shape cannot be read"),
               false;
    out.highDegreeMasks.resize(std::size_t(words));
    for (std::uint32_t& word : out.highDegreeMasks) word = in.u32();
    if (!readField(in, Predictor::Lag1, generation, out.splitFaces,
                   "the split face packet of a shape cannot be decoded", why) ||
        !readField(in, Predictor::None, generation, out.splitPositions,
                   "the split position packet of a shape cannot be decoded", why))
        return false;
    in.u32();  // the hash of the fields above
    return in.ok() || (why = in.error(ReadErrorKind::Truncated, "the topology of a shape is cut short"), false);
}

}  // namespace jt

#include "platform/jt/JtInt32Packet.h"

#include "platform/jt/JtCodeText.h"
#include "platform/jt/JtMoveToFront.h"
#include "platform/jt/JtProbabilityContext.h"
#include "platform/jt/JtSymbolCodecs.h"

namespace jt {
namespace {

enum CodecType : std::uint8_t {
    NullCodec = 0,
    BitlengthCodec = 1,
    HuffmanCodec = 2,
    ArithmeticCodec = 3,
    ChopperCodec = 4,
    MoveToFrontCodec = 5,
};

// Out-of-band values nest a packet in a packet; real files nest once or twice.
constexpr int kMaxNesting = 8;

// A count field: not negative and not above `limit`.
bool readCount(ByteReader& in, std::size_t limit, std::size_t& count) {
    const std::int32_t value = in.i32();
    if (!in.ok() || value < 0 || std::uint64_t(value) > limit) return in.fail(), false;
    count = std::size_t(value);
    return true;
}

bool readResiduals(ByteReader& in, std::vector<std::int32_t>& out, std::size_t maxValues, int depth) {
    out.clear();
    if (depth > kMaxNesting) return in.fail(), false;
    const std::uint8_t codec = in.u8();
    if (!in.ok() || codec > ArithmeticCodec) return in.fail(), false;

    CodeText code;
    if (codec == NullCodec) {
        // The values as they stand: I32 count, then the words.
        const std::int32_t count = in.i32();
        if (!in.ok() || count < 0 || std::uint64_t(count) > maxValues || !in.fits(std::uint64_t(count), 4))
            return in.fail(), false;
        out.resize(std::size_t(count));
        for (std::int32_t& value : out) value = in.i32();
        return in.ok();
    }

    const std::size_t start = in.position() - 1;
    ProbabilityContexts contexts;
    std::vector<std::int32_t> outOfBand;
    if (codec == HuffmanCodec || codec == ArithmeticCodec) {
        if (!readProbabilityContexts(in, contexts)) return false;
        std::size_t outOfBandCount = 0;
        if (!readCount(in, maxValues, outOfBandCount)) return false;
        if (outOfBandCount > 0) {
            if (!readResiduals(in, outOfBand, outOfBandCount, depth + 1)) return false;
            if (outOfBand.size() != outOfBandCount) return in.fail(), false;
        }
    }
    const std::int32_t bitCount = in.i32();
    std::size_t valueCount = 0, symbolCount = 0;
    if (!in.ok() || bitCount < 0 || !readCount(in, maxValues, valueCount)) return in.fail(), false;
    symbolCount = valueCount;
    if (contexts.tableCount > 1 && !readCount(in, kMaxPacketValues, symbolCount)) return false;
    if (!code.read(in, std::uint64_t(bitCount))) return false;
    if (outOfBand.size() > valueCount) return in.fail(), false;

    if (codec == BitlengthCodec) {
        // Every value takes at least its prefix bit.
        if (valueCount > std::uint64_t(bitCount)) return in.fail(), false;
        out.resize(valueCount);
        if (!decodeBitlength(code, valueCount, out.data()) || code.bitsLeft() != 0)
            return out.clear(), in.fail(), false;
        return true;
    }
    if (bitCount == 0 && outOfBand.size() == valueCount) {
        // Nothing was worth coding: every value went out of band.
        out = std::move(outOfBand);
        return true;
    }
    // A symbol gives at most one value; a Huffman symbol takes a bit unless its table has one entry,
    // and symbols of no bits are bounded by the bytes of the packet, as in the later generations.
    if (valueCount > symbolCount) return in.fail(), false;
    if (symbolCount / kMaxValuesPerPacketByte >= in.position() - start) return in.fail(), false;
    if (codec == HuffmanCodec && symbolCount > std::uint64_t(bitCount)) {
        bool codeOfNoBits = false;
        for (unsigned t = 0; t < contexts.tableCount; ++t) codeOfNoBits |= contexts.tables[t].size() == 1;
        if (!codeOfNoBits) return in.fail(), false;
    }
    // Room for what the code text plausibly holds; more only as values are decoded.
    ValueSink sink(contexts, outOfBand.data(), outOfBand.size(), out, valueCount, 1024 + 16 * std::uint64_t(bitCount));
    const bool decoded = codec == HuffmanCodec ? decodeHuffman(code, contexts, symbolCount, sink)
                                               : decodeArithmetic(code, contexts, symbolCount, sink);
    if (!decoded || sink.size() != valueCount || sink.outOfBandLeft() != 0) return out.clear(), in.fail(), false;
    sink.finish();
    if (codec == HuffmanCodec && code.bitsLeft() != 0) return out.clear(), in.fail(), false;
    return true;
}

// A second- or third-generation packet (see readInt32Packet): the value count first, then the
// codec and its fields; nested packets are of the same generation.
bool readLaterResiduals(ByteReader& in, std::vector<std::int32_t>& out, std::size_t maxValues, int depth,
                        PacketGeneration generation) {
    out.clear();
    if (depth > kMaxNesting) return in.fail(), false;
    const std::size_t start = in.position();
    std::size_t valueCount = 0;
    if (!readCount(in, maxValues, valueCount)) return false;
    if (valueCount == 0) return true;
    const std::uint8_t codec = in.u8();
    if (!in.ok()) return false;
    // Whether the bytes taken so far back `valueCount`: a code of no bits may give many values,
    // but not without bound.
    const auto backed = [&] { return valueCount / kMaxValuesPerPacketByte < in.position() - start; };
    const auto nested = [&](std::vector<std::int32_t>& values, std::size_t limit) {
        return readLaterResiduals(in, values, limit, depth + 1, generation);
    };

    switch (codec) {
    case NullCodec: {
        // The values as they stand, after their length in bytes.
        const std::int32_t length = in.i32();
        if (!in.ok() || length < 0 || length % 4 != 0 || std::size_t(length) / 4 != valueCount ||
            !in.fits(valueCount, 4))
            return in.fail(), false;
        out.resize(valueCount);
        for (std::int32_t& value : out) value = in.i32();
        return in.ok();
    }
    case BitlengthCodec:
    case ArithmeticCodec: {
        const std::int32_t bitCount = in.i32();
        if (!in.ok() || bitCount < 0) return in.fail(), false;
        CodeText code;
        if (!code.readWords(in, std::uint64_t(bitCount))) return false;
        if (codec == BitlengthCodec) {
            if (!backed()) return in.fail(), false;
            const BitlengthHeader header = generation == PacketGeneration::second ? BitlengthHeader::sixBitWidths
                                                                                  : BitlengthHeader::nibbles;
            if (!decodeBitlengthRuns(code, valueCount, header, out)) return out.clear(), in.fail(), false;
            return true;
        }
        ProbabilityContexts contexts;
        const bool read = generation == PacketGeneration::second ? readProbabilityContext2(in, contexts)
                                                                 : readProbabilityContext3(in, contexts);
        if (!read) return in.fail(), false;
        std::vector<std::int32_t> outOfBand;
        if ((generation == PacketGeneration::second || contexts.hasEscape()) && !nested(outOfBand, valueCount))
            return false;
        if (!backed()) return in.fail(), false;
        if (bitCount == 0 && outOfBand.size() == valueCount) {
            // Nothing was worth coding: every value went out of band.
            out = std::move(outOfBand);
            return true;
        }
        // Room for what the code text plausibly holds; more only as values are decoded.
        ValueSink sink(contexts, outOfBand.data(), outOfBand.size(), out, valueCount,
                       1024 + 16 * std::uint64_t(bitCount));
        // The decoder reads 16 bits ahead; a code text that ends sooner does not hold the symbols.
        std::uint64_t pastEnd = 0;
        if (!decodeArithmetic(code, contexts, valueCount, sink, &pastEnd) || sink.size() != valueCount ||
            sink.outOfBandLeft() != 0 || pastEnd > 16)
            return out.clear(), in.fail(), false;
        sink.finish();
        return true;
    }
    case ChopperCodec: {
        const unsigned chopBits = in.u8();
        if (!in.ok()) return false;
        if (chopBits == 0) {
            // Not chopped after all: a plain packet of the values follows.
            if (!nested(out, valueCount)) return false;
            if (out.size() != valueCount) return out.clear(), in.fail(), false;
            return true;
        }
        const std::uint32_t bias = in.u32();
        const unsigned spanBits = in.u8();
        if (!in.ok() || spanBits > 32 || chopBits > spanBits) return in.fail(), false;
        // value = (low bits | high bits << (span - chop)) + bias, wrapping as 32-bit sums do
        std::vector<std::int32_t> high, low;
        if (!nested(high, valueCount)) return false;
        if (high.size() != valueCount) return in.fail(), false;
        if (!nested(low, valueCount)) return false;
        if (low.size() != valueCount) return in.fail(), false;
        const unsigned shift = spanBits - chopBits;
        out.resize(valueCount);
        for (std::size_t i = 0; i < valueCount; ++i)
            out[i] = std::int32_t((std::uint32_t(low[i]) | (std::uint32_t(high[i]) << shift)) + bias);
        return true;
    }
    case MoveToFrontCodec: {
        if (generation != PacketGeneration::third) return in.fail(), false;
        std::vector<std::int32_t> windowValues, offsets;
        if (!nested(windowValues, valueCount) || !nested(offsets, valueCount)) return false;
        if (offsets.size() != valueCount || !undoMoveToFront(windowValues, offsets, out))
            return out.clear(), in.fail(), false;
        return true;
    }
    default:
        return in.fail(), false;
    }
}

}  // namespace

namespace {

// Restores values from the fifth on, `predict(values, i)` giving value i's prediction from those
// before it. Unsigned arithmetic: residuals of any value wrap as the encoder's 32-bit sums did.
template <bool Xor, class Predict>
void unpack(std::uint32_t* values, std::size_t count, Predict predict) {
    for (std::size_t i = 4; i < count; ++i) {
        const std::uint32_t predicted = predict(values, i);
        values[i] = Xor ? values[i] ^ predicted : values[i] + predicted;
    }
}

}  // namespace

void unpackResiduals(Predictor predictor, std::int32_t* signedValues, std::size_t count) {
    std::uint32_t* values = reinterpret_cast<std::uint32_t*>(signedValues);
    switch (predictor) {
    case Predictor::Lag1:
        return unpack<false>(values, count, [](const std::uint32_t* v, std::size_t i) { return v[i - 1]; });
    case Predictor::Lag2:
        return unpack<false>(values, count, [](const std::uint32_t* v, std::size_t i) { return v[i - 2]; });
    case Predictor::Xor1:
        return unpack<true>(values, count, [](const std::uint32_t* v, std::size_t i) { return v[i - 1]; });
    case Predictor::Xor2:
        return unpack<true>(values, count, [](const std::uint32_t* v, std::size_t i) { return v[i - 2]; });
    case Predictor::Stride1:
        return unpack<false>(values, count,
                             [](const std::uint32_t* v, std::size_t i) { return v[i - 1] + (v[i - 1] - v[i - 2]); });
    case Predictor::Stride2:
        return unpack<false>(values, count,
                             [](const std::uint32_t* v, std::size_t i) { return v[i - 2] + (v[i - 2] - v[i - 4]); });
    case Predictor::StripIndex:
        // The stride two back and four back when it lies within (-8, 8), else two back plus 2.
        return unpack<false>(values, count, [](const std::uint32_t* v, std::size_t i) {
            const std::int32_t stride = std::int32_t(v[i - 2] - v[i - 4]);
            return (stride < 8 && stride > -8) ? v[i - 2] + std::uint32_t(stride) : v[i - 2] + 2;
        });
    case Predictor::Ramp:
        return unpack<false>(values, count, [](const std::uint32_t*, std::size_t i) { return std::uint32_t(i); });
    case Predictor::None:
        return;
    }
}

bool readInt32Packet(ByteReader& in, Predictor predictor, std::vector<std::int32_t>& out, std::size_t maxValues,
                     PacketGeneration generation) {
    if (std::uint8_t(predictor) > std::uint8_t(Predictor::None)) return out.clear(), in.fail(), false;
    const bool read = generation == PacketGeneration::jt8 ? readResiduals(in, out, maxValues, 0)
                      : generation == PacketGeneration::second || generation == PacketGeneration::third
                          ? readLaterResiduals(in, out, maxValues, 0, generation)
                          : false;
    if (!read) return out.clear(), in.fail(), false;
    unpackResiduals(predictor, out.data(), out.size());
    return true;
}

}  // namespace jt

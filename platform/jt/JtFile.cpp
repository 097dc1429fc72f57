/*
 * Reads the frame of a JT file held in memory, then hands out its segments. A successful open
 * comes first: it takes version and byte order from the header, loads the table of contents and
 * sorts an index over it by id. The lookup by id searches that index, and elements turns a segment
 * into a reader over its element bytes, inflating them when the compression fields ask for it.
 * Failures of open, elements and inflateZlib come back as false with a message in why.
 */
#include "platform/jt/JtFile.h"

#include <zlib.h>

#include <algorithm>

namespace jt {
namespace {

constexpr std::size_t headerSize = 80 + 1 + 4 + 4 + 16;
constexpr std::size_t segmentHeaderSize = 16 + 4 + 4;
constexpr std::size_t tocEntrySize = 16 + 4 + 4 + 4;

// The index is sorted and searched with this same order; changing it in one place only would break
// the binary search.
bool before(const Guid& x, const Guid& y) {
    if (x.a != y.a) return x.a < y.a;
    if (x.b != y.b) return x.b < y.b;
    if (x.c != y.c) return x.c < y.c;
    return std::memcmp(x.d, y.d, 8) < 0;
}

/// "Version 8.1 ..." -> "8.1"; empty when the text does not start that way.
std::string versionNumber(const std::uint8_t* text, std::size_t size) {
    static const char prefix[] = "Version ";
    if (size < sizeof prefix - 1 || std::memcmp(text, prefix, sizeof prefix - 1) != 0) return std::string();
    std::string number;
    for (std::size_t i = sizeof prefix - 1; i < std::min<std::size_t>(size, 80) && number.size() < 16; ++i) {
        const char c = char(text[i]);
        if ((c >= '0' && c <= '9') || c == '.')
            number += c;
        else
            break;
    }
    return number;
}

}  // namespace

bool mayBeCompressed(int type) {
    return (type >= 1 && type <= 4) || type == 17 || type == 18;
}

// Keeps the pointer without copying, so the bytes must outlive this object and the readers it
// gives out.
bool File::open(const std::uint8_t* bytes, std::size_t count, std::string& why) {
    data = bytes;
    size = count;
    segments.clear();
    byId.clear();
    versionText = versionNumber(data, size);
    if (versionText.empty()) return why = "no JT version string", false;
    // Must precede the read of data[80] below, since the version check alone accepts far shorter
    // input.
    if (size < headerSize) return why = "the file is too short for a JT header", false;
    if (versionText.compare(0, 2, "8.") != 0)
        return why = "JT version " + versionText + " is not read (only 8.x)", false;
    const std::uint8_t order = data[80];
    if (order > 1) return why = "byte order " + std::to_string(order) + " is neither 0 nor 1", false;
    bigEndian = order == 1;

    ByteReader in(data, size, bigEndian);
    in.seek(81);
    in.i32();  // file attributes, reserved
    const std::uint32_t tocOffset = in.u32();
    lsgId = readGuid(in);
    // An offset equal to the size passes here, but reading the count then fails and fits answers
    // false.
    if (!in.seek(tocOffset)) return why = "the table of contents lies past the end of the file", false;
    const std::int32_t entries = in.i32();
    if (entries < 0 || !in.fits(std::uint64_t(entries), tocEntrySize))
        return why = "the table of contents claims " + std::to_string(entries) + " entries, " +
                     std::to_string(in.remaining()) + " bytes remain",
               false;
    segments.reserve(std::size_t(entries));
    for (std::int32_t i = 0; i < entries; ++i) {
        Segment s;
        s.id = readGuid(in);
        s.offset = in.u32();
        s.length = in.u32();
        // The type sits in the top byte: 0x07000000 gives 7.
        s.type = int(in.u32() >> 24);
        // Testing the offset first keeps size - s.offset from wrapping. In a file of 1000 bytes,
        // offset 900 with length 100 passes and length 101 fails.
        if (s.length < segmentHeaderSize || s.offset > size || s.length > size - s.offset)
            return why = "segment " + std::to_string(i) + " claims " + std::to_string(s.length) + " bytes at " +
                         std::to_string(s.offset) + ", the file has " + std::to_string(size),
                   false;
        segments.push_back(s);
    }
    if (!in.ok()) return why = "the table of contents is cut short", false;
    // Sorting indices instead of the segments leaves the table in file order.
    byId.resize(segments.size());
    for (std::size_t i = 0; i < byId.size(); ++i) byId[i] = std::uint32_t(i);
    // The first entry of an id is the one found.
    std::stable_sort(byId.begin(), byId.end(),
                     [this](std::uint32_t x, std::uint32_t y) { return before(segments[x].id, segments[y].id); });
    return true;
}

const Segment* File::find(const Guid& id) const {
    const auto at = std::lower_bound(byId.begin(), byId.end(), id,
                                     [this](std::uint32_t x, const Guid& g) { return before(segments[x].id, g); });
    // For an absent id the search stops at the next greater one or at the end, hence the equality
    // test.
    return at != byId.end() && segments[*at].id == id ? &segments[*at] : nullptr;
}

// The reader in out points either into the file's bytes or into storage, so storage must stay
// alive and unchanged while out is in use.
bool File::elements(const Segment& segment, std::vector<std::uint8_t>& storage, ByteReader& out,
                    std::string& why) const {
    ByteReader in(data + segment.offset, segment.length, bigEndian);
    in.skip(segmentHeaderSize);
    if (!mayBeCompressed(segment.type)) {
        out = in.sub(in.remaining());
        return true;
    }
    const std::uint32_t flag = in.u32();
    const std::int32_t compressedLength = in.i32();
    const std::uint8_t algorithm = in.u8();
    if (!in.ok()) return why = "a segment header is cut short", false;
    // Unless both fields are 2, the data is taken as it stands, starting after the nine bytes of
    // compression fields.
    if (flag != 2 || algorithm != 2) {
        out = in.sub(in.remaining());
        return true;
    }
    // The compressed length counts the algorithm byte.
    if (compressedLength < 1 || std::size_t(compressedLength - 1) > in.remaining())
        return why = "a segment claims " + std::to_string(compressedLength) + " compressed bytes, " +
                     std::to_string(in.remaining()) + " remain",
               false;
    const std::size_t length = std::size_t(compressedLength - 1);
    if (!inflateZlib(data + segment.offset + in.position(), length, maxInflatedBytes, storage, why)) return false;
    out = ByteReader(storage.data(), storage.size(), bigEndian);
    return true;
}

bool inflateZlib(const std::uint8_t* in, std::size_t inSize, std::size_t limit, std::vector<std::uint8_t>& out,
                 std::string& why) {
    out.clear();
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return why = "zlib cannot start", false;
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = uInt(inSize);
    std::size_t produced = 0;
    int status = Z_OK;
    while (status == Z_OK) {
        // Grows only when full: 1000 input bytes start with room for 5024, then 10048, and so on
        // up to the limit. Stopping at the limit leaves status at Z_OK, which is reported as a
        // failure below.
        if (produced == out.size()) {
            if (out.size() >= limit) break;
            out.resize(std::min(limit, std::max<std::size_t>(out.size() * 2, inSize * 4 + 1024)));
        }
        // Set anew on each turn, because the resize may have moved the buffer.
        stream.next_out = out.data() + produced;
        // The cap keeps the room within zlib's uInt; a larger buffer is filled over several turns.
        stream.avail_out = uInt(std::min<std::size_t>(out.size() - produced, 1u << 30));
        const uInt before = stream.avail_out;
        status = inflate(&stream, Z_NO_FLUSH);
        produced += before - stream.avail_out;
        // No progress with room left: the input ended before the stream did.
        if (status == Z_BUF_ERROR) status = produced == out.size() ? Z_OK : Z_DATA_ERROR;
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END) {
        out.clear();
        return why = produced >= limit ? "a compressed segment inflates past the limit"
                                       : "a compressed segment is damaged or cut short",
               false;
    }
    // Drops the unused tail, so that the size of out is the inflated length.
    out.resize(produced);
    return true;
}

}  // namespace jt

/*
 * Reads the outer frame of a JT file from bytes held in memory and hands out the contents of its
 * segments. Opening checks the header, then the table of contents, and builds a sorted index
 * through which segments are later found by id. Fetching a segment relies on those range checks:
 * it either points the caller's reader straight into the file bytes or inflates into the caller's
 * storage and points there. The two inflaters share one scheme, a buffer that grows up to a limit
 * and is emptied on failure.
 */
#include "platform/jt/JtFile.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>

namespace jt {
namespace {

// These 24 bytes are also the least length open accepts for a segment, so skipping them in
// elements stays inside it.
constexpr std::size_t segmentHeaderSize = 16 + 4 + 4;

// The sort in open and the binary search in find must use this same order, or lookups would miss
// entries.
bool before(const Guid& x, const Guid& y) {
    if (x.a != y.a) return x.a < y.a;
    if (x.b != y.b) return x.b < y.b;
    if (x.c != y.c) return x.c < y.c;
    return std::memcmp(x.d, y.d, 8) < 0;
}

/// "Version 8.1 ..." -> "8.1"; empty when the text does not start that way.
std::string versionNumber(const std::uint8_t* text, std::size_t size) {
    // sizeof counts the terminating null, hence the -1: eight characters are compared.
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

/// "9.5" -> {9, 5}; false when the text is not a major and a minor number.
bool parseVersion(const std::string& text, FileVersion& out) {
    // At most three digits of major and three characters of minor reach atoi, so neither can
    // overflow. "10.5" gives 10 and 5, "9.5.1" gives 9 and 5, while ".5" and "9." are refused.
    const std::size_t dot = text.find('.');
    if (dot == 0 || dot == std::string::npos || dot + 1 == text.size() || dot > 3) return false;
    out.major = std::atoi(text.substr(0, dot).c_str());
    out.minor = std::atoi(text.substr(dot + 1, 3).c_str());
    return true;
}

}  // namespace

bool mayBeCompressed(int type) {
    return (type >= 1 && type <= 4) || type == 17 || type == 18 || type == 20 || type == 24 || type == 30 || type == 32;
}

// The bytes are not copied and must outlive this object. The index is filled last, so after a
// failed open find returns null even if some segments were already stored.
bool File::open(const std::uint8_t* bytes, std::size_t count, ReadError& why) {
    using Kind = ReadErrorKind;
    data = bytes;
    size = count;
    segments.clear();
    byId.clear();
    versionText = versionNumber(data, size);
    // The comma expression stores the fault and then yields false; the same form recurs below.
    if (versionText.empty()) return why = ReadError(Kind::NotJt, "no JT version string"), false;
    format = FileVersion();
    if (!parseVersion(versionText, format) || format.major < 8 || format.major > 10) {
        why = ReadError(Kind::UnsupportedVersion, "JT version {name} is not read (only 8.x, 9.x and 10.x)");
        why.name = versionText;
        return false;
    }
    // 10.x widens the table of contents' offsets to 64 bits.
    const bool wide = format.major >= 10;
    // That makes 105 bytes, or 109 with the wide offset; a table entry takes 28 or 32.
    const std::size_t headerSize = 80 + 1 + 4 + (wide ? 8 : 4) + 16;
    const std::size_t tocEntrySize = 16 + (wide ? 8 : 4) + 4 + 4;
    if (size < headerSize)
        return why = ReadError(Kind::Truncated, "the file of {count} bytes is too short for a JT header of {limit}",
                               std::int64_t(size), headerSize),
               false;
    const std::uint8_t order = data[80];
    if (order > 1) return why = ReadError(Kind::NotJt, "byte order {count} is neither 0 nor 1", order), false;
    bigEndian = order == 1;

    ByteReader in(data, size, bigEndian);
    in.seek(81);
    in.i32();  // file attributes, reserved
    const std::uint64_t tocOffset = wide ? in.u64() : in.u32();
    lsgId = readGuid(in);
    // The offset is compared with the size before the cast, so a 64-bit value is not cut down
    // where size_t is narrower.
    if (tocOffset > size || !in.seek(std::size_t(tocOffset)))
        return why = ReadError(Kind::CountPastBytes,
                               "the table of contents at byte {count} lies past the end of the file of {limit} bytes",
                               std::int64_t(tocOffset), size),
               false;
    const std::int32_t entries = in.i32();
    if (entries < 0)
        return why = ReadError(Kind::ElementMalformed, "the table of contents claims {count} entries", entries), false;
    // Holds the count against the bytes left before reserve sets memory aside for it.
    if (!in.fits(std::uint64_t(entries), tocEntrySize))
        return why = in.error(Kind::Truncated, "the table of contents cannot be read"), false;
    segments.reserve(std::size_t(entries));
    for (std::int32_t i = 0; i < entries; ++i) {
        Segment s;
        s.id = readGuid(in);
        s.offset = wide ? in.u64() : in.u32();
        s.length = in.u32();
        // The type sits in the top byte: 0x06000000 gives 6.
        s.type = int(in.u32() >> 24);
        // Subtracting after the offset test cannot wrap, whereas offset plus length could. In a
        // file of 1000 bytes, offset 900 with length 200 fails because 200 exceeds the 100 left.
        if (s.length < segmentHeaderSize || s.offset > size || s.length > size - s.offset) {
            why = ReadError(s.length < segmentHeaderSize ? Kind::Truncated : Kind::CountPastBytes,
                            "a segment claims {count} bytes at byte {offset}, the file has {limit}", s.length, size);
            why.offset = s.offset;
            why.segmentType = s.type;
            return false;
        }
        segments.push_back(s);
    }
    if (!in.ok()) return why = in.error(Kind::Truncated, "the table of contents is cut short"), false;
    byId.resize(segments.size());
    // Starting in file order is what lets the stable sort keep the earlier of two equal ids in
    // front.
    for (std::size_t i = 0; i < byId.size(); ++i) byId[i] = std::uint32_t(i);
    // The first entry of an id is the one found.
    std::stable_sort(byId.begin(), byId.end(),
                     [this](std::uint32_t x, std::uint32_t y) { return before(segments[x].id, segments[y].id); });
    return true;
}

// The search gives the first entry not below the id, so equality still has to be tested. The
// pointer leads into the segment list and is invalid after the next open.
const Segment* File::find(const Guid& id) const {
    const auto at = std::lower_bound(byId.begin(), byId.end(), id,
                                     [this](std::uint32_t x, const Guid& g) { return before(segments[x].id, g); });
    return at != byId.end() && segments[*at].id == id ? &segments[*at] : nullptr;
}

// The segment must come from this file's own table, as its range is not checked again here. After
// inflation the reader points into storage, which must then stay alive and unchanged; otherwise it
// points into the file bytes and storage is left untouched.
bool File::elements(const Segment& segment, std::vector<std::uint8_t>& storage, ByteReader& out, ReadError& why,
                    std::size_t limit) const {
    // A caller can lower the bound but not raise it.
    limit = std::min(limit, maxInflatedBytes);
    ByteReader in(data + segment.offset, segment.length, bigEndian);
    in.skip(segmentHeaderSize);
    if (!mayBeCompressed(segment.type)) {
        out = in.sub(in.remaining());
        return true;
    }
    const std::uint32_t flag = in.u32();
    const std::int32_t compressedLength = in.i32();
    const std::uint8_t algorithm = in.u8();
    if (!in.ok()) return why = in.error(ReadErrorKind::Truncated, "a segment header is cut short"), false;
    // zlib (flag and algorithm 2) through 9.x; LZMA as an xz stream (3 and 3) in 10.x.
    const bool zlib = flag == 2 && algorithm == 2;
    const bool xz = flag == 3 && algorithm == 3;
    // Any other pairing of flag and algorithm counts as uncompressed: the nine bytes of
    // compression fields are passed over and the rest is handed out as it is, with the compressed
    // length ignored.
    if (!zlib && !xz) {
        out = in.sub(in.remaining());
        return true;
    }
    // The compressed length counts the algorithm byte.
    if (compressedLength < 1 || std::size_t(compressedLength - 1) > in.remaining())
        return why = ReadError(compressedLength < 1 ? ReadErrorKind::ElementMalformed : ReadErrorKind::CountPastBytes,
                               "a segment claims {count} compressed bytes, {limit} remain", compressedLength,
                               in.remaining()),
               false;
    // The algorithm byte is already read, so a stated length of 101 leaves 100 bytes of stream.
    const std::size_t length = std::size_t(compressedLength - 1);
    const std::uint8_t* start = data + segment.offset + in.position();
    if (zlib ? !inflateZlib(start, length, limit, storage, why) : !inflateXz(start, length, limit, storage, why))
        return false;
    out = ByteReader(storage.data(), storage.size(), bigEndian);
    return true;
}

// The output starts at four times the input plus 1024 bytes and doubles when full, capped at the
// limit: 1000 bytes of input give 5024, then 10048.
bool inflateZlib(const std::uint8_t* in, std::size_t inSize, std::size_t limit, std::vector<std::uint8_t>& out,
                 ReadError& why) {
    out.clear();
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return why = ReadError(ReadErrorKind::NotInflatable, "zlib cannot start"), false;
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = uInt(inSize);
    std::size_t produced = 0;
    int status = Z_OK;
    while (status == Z_OK) {
        if (produced == out.size()) {
            // Leaving here keeps the status at Z_OK, which is not the end of a stream, so the code
            // below reports the bound.
            if (out.size() >= limit) break;
            out.resize(std::min(limit, std::max<std::size_t>(out.size() * 2, inSize * 4 + 1024)));
        }
        // Set again in each round because resize may have moved the buffer.
        stream.next_out = out.data() + produced;
        // zlib counts in uInt, so one call is offered at most 1 GiB of room.
        stream.avail_out = uInt(std::min<std::size_t>(out.size() - produced, 1u << 30));
        const uInt before = stream.avail_out;
        status = inflate(&stream, Z_NO_FLUSH);
        produced += before - stream.avail_out;
        // No progress with room left: the input ended before the stream did.
        if (status == Z_BUF_ERROR) status = produced == out.size() ? Z_OK : Z_DATA_ERROR;
    }
    // Runs ahead of both outcomes, so zlib's state is freed on failure too.
    inflateEnd(&stream);
    if (status != Z_STREAM_END) {
        out.clear();
        return why = produced >= limit
                         ? ReadError(ReadErrorKind::BoundExceeded,
                                     "a compressed segment inflates past the limit of {limit} bytes", 0, limit)
                         : ReadError(ReadErrorKind::NotInflatable,
                                     "a compressed segment is damaged or cut short after {count} bytes",
                                     std::int64_t(produced)),
               false;
    }
    // Cuts off the spare room left by the growth steps.
    out.resize(produced);
    return true;
}

// Grows, stops and cleans up as inflateZlib does, with a memory bound for the decoder added.
bool inflateXz(const std::uint8_t* in, std::size_t inSize, std::size_t limit, std::vector<std::uint8_t>& out,
               ReadError& why) {
    out.clear();
    lzma_stream stream = LZMA_STREAM_INIT;
    // The decoder's own dictionary is bounded too: an xz stream may ask for up to 4 GiB.
    const std::uint64_t dictionaryBound = std::uint64_t(256) << 20;
    if (lzma_stream_decoder(&stream, dictionaryBound, 0) != LZMA_OK)
        return why = ReadError(ReadErrorKind::NotInflatable, "LZMA cannot start"), false;
    stream.next_in = in;
    stream.avail_in = inSize;
    std::size_t produced = 0;
    lzma_ret status = LZMA_OK;
    while (status == LZMA_OK) {
        if (produced == out.size()) {
            if (out.size() >= limit) break;
            out.resize(std::min(limit, std::max<std::size_t>(out.size() * 2, inSize * 4 + 1024)));
        }
        stream.next_out = out.data() + produced;
        stream.avail_out = out.size() - produced;
        const std::size_t before = stream.avail_out;
        // All input is given at once: finishing tells a stream cut short from one still running.
        status = lzma_code(&stream, LZMA_FINISH);
        produced += before - stream.avail_out;
        // With the buffer full, a buffer error just means more room is needed, so the loop goes
        // on; with room left it is a real failure.
        if (status == LZMA_BUF_ERROR) status = produced == out.size() ? LZMA_OK : LZMA_DATA_ERROR;
    }
    lzma_end(&stream);
    if (status != LZMA_STREAM_END) {
        out.clear();
        // Tested before the output limit, so a refused dictionary is reported as such whatever was
        // produced.
        if (status == LZMA_MEMLIMIT_ERROR)
            why = ReadError(ReadErrorKind::NotInflatable,
                            "a compressed segment asks for a dictionary larger than {limit} bytes", 0, dictionaryBound);
        else if (produced >= limit)
            why = ReadError(ReadErrorKind::BoundExceeded,
                            "a compressed segment inflates past the limit of {limit} bytes", 0, limit);
        else
            why = ReadError(ReadErrorKind::NotInflatable,
                            "a compressed segment is damaged or cut short after {count} bytes", std::int64_t(produced));
        return false;
    }
    out.resize(produced);
    return true;
}

}  // namespace jt

#pragma once
#include "platform/jt/JtByteReader.h"
#include "platform/jt/JtTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jt {

/// Upper bound of any inflated segment, whatever its header claims.
constexpr std::size_t maxInflatedBytes = std::size_t(256) << 20;

/// One entry of the table of contents, checked to lie inside the file.
struct Segment {
    Guid id;
    std::uint64_t offset = 0;
    std::uint32_t length = 0;
    int type = 0;
};

/// The frame of a JT 8.x, 9.x or 10.x file held in memory: file header and table of contents.
/// `open` checks the version, the byte order and that every segment lies inside the bytes;
/// `elements` gives a segment's element bytes, inflated when the segment is zlib- or
/// LZMA-compressed.
class File {
public:
    /// False with `why` set when the bytes are not a JT file this reader can follow.
    bool open(const std::uint8_t* data, std::size_t size, ReadError& why);

    const std::string& version() const { return versionText; }
    const FileVersion& formatVersion() const { return format; }
    bool isBigEndian() const { return bigEndian; }
    const Guid& sceneGraphSegment() const { return lsgId; }
    const Segment* find(const Guid& id) const;
    const std::vector<Segment>& allSegments() const { return segments; }

    /// The element bytes of `segment` (after its header). For segment types that may be
    /// compressed, the first element header's compression fields are read and the data inflated
    /// into `storage`, to at most `limit` bytes. False with `why` set when the segment is cut
    /// short or will not inflate.
    bool elements(const Segment& segment, std::vector<std::uint8_t>& storage, ByteReader& out, ReadError& why,
                  std::size_t limit = maxInflatedBytes) const;

private:
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    bool bigEndian = false;
    std::string versionText;
    FileVersion format;
    Guid lsgId;
    std::vector<Segment> segments;
    std::vector<std::uint32_t> byId;  ///< segment indices in the order of their ids
};

/// Inflates a zlib stream into `out`, refusing more than `limit` bytes.
bool inflateZlib(const std::uint8_t* in, std::size_t inSize, std::size_t limit, std::vector<std::uint8_t>& out,
                 ReadError& why);

/// Decodes an xz stream (LZMA) into `out`, refusing more than `limit` bytes.
bool inflateXz(const std::uint8_t* in, std::size_t inSize, std::size_t limit, std::vector<std::uint8_t>& out,
               ReadError& why);

/// Whether segments of `type` carry the compression fields before their first element.
bool mayBeCompressed(int type);

}  // namespace jt

#pragma once
// Writes the few JT structures a test needs, in either byte order.
#include "platform/jt/JtByteReader.h"
#include "platform/jt/JtTypes.h"

#include <lzma.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace jt {
namespace test {

/// Appends values in a chosen byte order.
class StreamWriter {
public:
    explicit StreamWriter(bool bigEndian = false) : bigEndian(bigEndian) {}

    void u8(std::uint8_t v) { bytes.push_back(v); }
    void u16(std::uint16_t v) { put(v); }
    void i16(std::int16_t v) { put(v); }
    void u32(std::uint32_t v) { put(v); }
    void i32(std::int32_t v) { put(v); }
    void u64(std::uint64_t v) { put(v); }
    void f32(float v) { put(v); }
    void f64(double v) { put(v); }
    void bytesOf(const void* data, std::size_t count) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + count);
    }
    void bytesOf(const std::vector<std::uint8_t>& data) { bytes.insert(bytes.end(), data.begin(), data.end()); }
    void guid(const Guid& g) {
        u32(g.a);
        u16(g.b);
        u16(g.c);
        bytesOf(g.d, 8);
    }
    void mbString(const std::string& text) {
        i32(std::int32_t(text.size()));
        for (char c : text) u16(static_cast<unsigned char>(c));
    }
    void vecI32(const std::vector<std::int32_t>& values) {
        i32(std::int32_t(values.size()));
        for (std::int32_t v : values) i32(v);
    }

    std::size_t size() const { return bytes.size(); }
    /// Overwrites four bytes at `at` with `v` (for a length known only later).
    void patchI32(std::size_t at, std::int32_t v) {
        StreamWriter w(bigEndian);
        w.i32(v);
        std::memcpy(bytes.data() + at, w.bytes.data(), 4);
    }
    const std::vector<std::uint8_t>& data() const { return bytes; }
    bool isBigEndian() const { return bigEndian; }
    ByteReader reader() const { return ByteReader(bytes.data(), bytes.size(), bigEndian); }

    /// Starts an element: its length (filled in by endElement), type id and, unless it is the
    /// end marker, base type.
    std::size_t beginElement(const Guid& type, std::uint8_t baseType) {
        const std::size_t at = size();
        i32(0);
        guid(type);
        if (type != type::endOfElements) u8(baseType);
        return at;
    }
    void endElement(std::size_t at) { patchI32(at, std::int32_t(size() - at - 4)); }
    void endOfElements() { endElement(beginElement(type::endOfElements, 0)); }

private:
    template <class T>
    void put(T v) {
        std::uint8_t b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));
        if (bigEndian)
            for (std::size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(b[i], b[sizeof(T) - 1 - i]);
        bytes.insert(bytes.end(), b, b + sizeof(T));
    }

    bool bigEndian;
    std::vector<std::uint8_t> bytes;
};

/// zlib-deflated `data`.
inline std::vector<std::uint8_t> deflated(const std::vector<std::uint8_t>& data) {
    uLongf size = compressBound(uLong(data.size()));
    std::vector<std::uint8_t> out(size);
    compress(out.data(), &size, data.data(), uLong(data.size()));
    out.resize(size);
    return out;
}

/// `data` as an xz stream, as 10.x files compress their segments.
inline std::vector<std::uint8_t> xzCompressed(const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> out(lzma_stream_buffer_bound(data.size()));
    std::size_t size = 0;
    lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr, data.data(), data.size(), out.data(), &size, out.size());
    out.resize(size);
    return out;
}

/// The version a header text names: "Version 10.0 JT" -> 10, 0.
inline FileVersion versionOf(const std::string& text) {
    FileVersion v;
    const std::size_t dot = text.find('.');
    if (text.size() > 8 && dot != std::string::npos) {
        v.major = std::atoi(text.substr(8, dot - 8).c_str());
        v.minor = std::atoi(text.substr(dot + 1).c_str());
    }
    return v;
}

/// A segment id that differs by `n`.
inline Guid segmentId(std::uint32_t n) {
    return Guid{0x5e600000u + n, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
}

/// Builds a whole JT file: header, the segments in order, and the table of contents at the end;
/// with 64-bit offsets and LZMA for a version text of 10.x.
class FileWriter {
public:
    explicit FileWriter(bool bigEndian = false, std::string version = "Version 8.1 JT")
        : bigEndian(bigEndian), version(std::move(version)), wide(versionOf(this->version).major >= 10) {}

    /// Adds a segment whose data (after the segment header) is `body`. A segment of a type that
    /// may be compressed gets the compression fields first, and its body compressed when asked.
    void addSegment(const Guid& id, int type, const std::vector<std::uint8_t>& body, bool compress = false) {
        StreamWriter data(bigEndian);
        if (type >= 1 && type <= 4) {
            const std::vector<std::uint8_t> packed = !compress ? body : wide ? xzCompressed(body) : deflated(body);
            const std::uint8_t algorithm = wide ? 3 : 2;
            data.u32(compress ? algorithm : 0);
            data.i32(std::int32_t(packed.size() + 1));
            data.u8(compress ? algorithm : 1);
            data.bytesOf(packed);
        } else {
            data.bytesOf(body);
        }
        segments.push_back(Entry{id, type, data.data()});
    }

    std::vector<std::uint8_t> build(const Guid& sceneGraph) const {
        StreamWriter out(bigEndian);
        std::string text = version;
        text.resize(80, ' ');
        out.bytesOf(text.data(), 80);
        out.u8(bigEndian ? 1 : 0);
        out.i32(0);
        const std::size_t tocAt = out.size();
        out.i32(0);
        if (wide) out.i32(0);
        out.guid(sceneGraph);
        std::vector<std::uint32_t> offsets;
        for (const Entry& s : segments) {
            offsets.push_back(std::uint32_t(out.size()));
            out.guid(s.id);
            out.i32(s.type);
            out.i32(std::int32_t(s.data.size() + 24));
            out.bytesOf(s.data);
        }
        // The offset's low word comes first in little-endian files, last in big-endian ones.
        out.patchI32(wide && bigEndian ? tocAt + 4 : tocAt, std::int32_t(out.size()));
        out.i32(std::int32_t(segments.size()));
        for (std::size_t i = 0; i < segments.size(); ++i) {
            out.guid(segments[i].id);
            if (wide)
                out.u64(offsets[i]);
            else
                out.u32(offsets[i]);
            out.u32(std::uint32_t(segments[i].data.size() + 24));
            out.u32(std::uint32_t(segments[i].type) << 24);
        }
        return out.data();
    }

private:
    struct Entry {
        Guid id;
        int type;
        std::vector<std::uint8_t> data;
    };
    bool bigEndian;
    std::string version;
    bool wide;
    std::vector<Entry> segments;
};

}  // namespace test
}  // namespace jt

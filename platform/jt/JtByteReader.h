#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace jt {

/// Reads the values of a JT byte stream in the file's byte order. Every read is checked against
/// the bytes that are left: a read past the end fails, yields zero, and leaves the reader failed
/// for good, so a caller may read a whole structure and test `ok()` once at its end.
class ByteReader {
public:
    ByteReader() = default;
    ByteReader(const std::uint8_t* data, std::size_t size, bool bigEndian)
        : data(data), size(size), bigEndian(bigEndian) {}

    bool ok() const { return !failed; }
    bool isBigEndian() const { return bigEndian; }
    std::size_t position() const { return offset; }
    std::size_t remaining() const { return failed ? 0 : size - offset; }
    /// Marks the reader failed (for a value that was read but cannot be right).
    void fail() { failed = true; }

    /// Moves to `target`, counted from the start; fails past the end.
    bool seek(std::size_t target) {
        if (failed || target > size) return fail(), false;
        offset = target;
        return true;
    }
    bool skip(std::size_t count) { return count <= remaining() ? seek(offset + count) : (fail(), false); }

    /// A reader over the next `count` bytes, which this reader then skips; a failed reader when
    /// fewer are left.
    ByteReader sub(std::size_t count) {
        if (count > remaining()) {
            fail();
            ByteReader none;
            none.failed = true;
            return none;
        }
        ByteReader part(data + offset, count, bigEndian);
        offset += count;
        return part;
    }

    /// Copies the next `count` bytes as they stand.
    bool readBytes(void* out, std::size_t count) {
        if (count > remaining()) {
            fail();
            if (count) std::memset(out, 0, count);
            return false;
        }
        if (count) std::memcpy(out, data + offset, count);
        offset += count;
        return true;
    }

    /// An integer or floating-point value of the stream's byte order.
    template <class T>
    T read() {
        static_assert(std::is_arithmetic<T>::value, "a number");
        unsigned char bytes[sizeof(T)];
        if (!readBytes(bytes, sizeof(T))) return T();
        if (bigEndian) {
            for (std::size_t i = 0; i < sizeof(T) / 2; ++i) {
                const unsigned char b = bytes[i];
                bytes[i] = bytes[sizeof(T) - 1 - i];
                bytes[sizeof(T) - 1 - i] = b;
            }
        }
        T value;
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }
    std::uint8_t u8() { return read<std::uint8_t>(); }
    std::uint16_t u16() { return read<std::uint16_t>(); }
    std::uint32_t u32() { return read<std::uint32_t>(); }
    std::uint64_t u64() { return read<std::uint64_t>(); }
    std::int16_t i16() { return read<std::int16_t>(); }
    std::int32_t i32() { return read<std::int32_t>(); }
    float f32() { return read<float>(); }
    double f64() { return read<double>(); }

    /// A count read from the stream that announces `count` items of at least `itemSize` bytes
    /// each still to come; fails (and answers false) when the bytes left cannot hold them, so
    /// that nothing is allocated for a count the stream cannot back.
    bool fits(std::uint64_t count, std::size_t itemSize) {
        if (itemSize && count > remaining() / itemSize) return fail(), false;
        return ok();
    }

    const std::uint8_t* begin() const { return data; }

private:
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t offset = 0;
    bool bigEndian = false;
    bool failed = false;
};

}  // namespace jt

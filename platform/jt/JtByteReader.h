#pragma once
#include "platform/jt/JtError.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace jt {

/// Reads the values of a JT byte stream in the file's byte order. Every read is checked against
/// the bytes that are left: a read past the end fails, yields zero, and leaves the reader failed
/// for good, so a caller may read a whole structure and test `ok()` once at its end. The first
/// failure is kept with its numbers (where, how many bytes wanted and left), for `error`.
class ByteReader {
public:
    /// Why a reader failed.
    enum class Stop : std::uint8_t {
        none,
        pastEnd,         ///< a read wanted more bytes than were left
        countPastBytes,  ///< a count announced more items than the bytes left can hold
        badValue,        ///< `fail`: a value was read that cannot be right
    };

    ByteReader() = default;
    ByteReader(const std::uint8_t* data, std::size_t size, bool bigEndian)
        : data(data), size(size), bigEndian(bigEndian) {}

    bool ok() const { return stop == Stop::none; }
    bool isBigEndian() const { return bigEndian; }
    std::size_t position() const { return offset; }
    std::size_t remaining() const { return ok() ? size - offset : 0; }
    /// Marks the reader failed (for a value that was read but cannot be right).
    void fail() { stopAt(Stop::badValue, 0, 0); }
    /// Marks the reader failed for a count read that announces more than the bytes left hold.
    void failCount(std::uint64_t count) { stopAt(Stop::countPastBytes, count, 0); }

    /// Moves to `target`, counted from the start; fails past the end.
    bool seek(std::size_t target) {
        if (!ok() || target > size) return stopAt(Stop::pastEnd, target - offset, 0), false;
        offset = target;
        return true;
    }
    bool skip(std::size_t count) {
        return count <= remaining() ? seek(offset + count) : stopAt(Stop::pastEnd, count, 0);
    }

    /// A reader over the next `count` bytes, which this reader then skips; a failed reader when
    /// fewer are left.
    ByteReader sub(std::size_t count) {
        if (count > remaining()) {
            stopAt(Stop::pastEnd, count, 0);
            ByteReader none = *this;
            none.data = nullptr;
            none.size = none.offset = 0;
            return none;
        }
        ByteReader part(data + offset, count, bigEndian);
        part.base = base + offset;
        offset += count;
        return part;
    }

    /// Copies the next `count` bytes as they stand.
    bool readBytes(void* out, std::size_t count) {
        if (count > remaining()) {
            stopAt(Stop::pastEnd, count, 0);
            if (count) std::memset(out, 0, count);
            return false;
        }
        if (count) std::memcpy(out, data + offset, count);
        offset += count;
        return true;
    }

    /// The next `count` 32-bit words of the stream's byte order, copied whole; fails like
    /// `readBytes`, the words then zero, when fewer bytes are left.
    bool readU32s(std::uint32_t* out, std::size_t count) {
        if (count > remaining() / 4) {
            stopAt(Stop::pastEnd, count * 4, 0);
            if (count) std::memset(out, 0, count * 4);
            return false;
        }
        if (count) std::memcpy(out, data + offset, count * 4);
        offset += count * 4;
        if (bigEndian)
            for (std::size_t i = 0; i < count; ++i) {
                const std::uint32_t w = out[i];
                out[i] = (w >> 24) | (w >> 8 & 0xff00u) | (w << 8 & 0xff0000u) | (w << 24);
            }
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
        if (itemSize && count > remaining() / itemSize) return stopAt(Stop::countPastBytes, count, itemSize);
        return ok();
    }

    const std::uint8_t* begin() const { return data; }

    Stop stopped() const { return stop; }

    /// The fault `text` names, of the kind the reader's failure tells: truncated or a count past
    /// the bytes, with the numbers; `otherwise` for a bad value, or when the reader has not failed
    /// (the caller found the fault in what it read).
    ReadError error(ReadErrorKind otherwise, const char* text) const {
        ReadError e(otherwise, text);
        if (stop == Stop::none) return e;
        e.offset = stopBase;
        e.count = std::int64_t(wanted);
        e.limit = left;
        e.size = item;
        if (stop == Stop::pastEnd) {
            e.kind = ReadErrorKind::Truncated;
            e.detail = "{count} bytes wanted at byte {offset}, {limit} left";
        } else if (stop == Stop::countPastBytes) {
            e.kind = ReadErrorKind::CountPastBytes;
            e.detail = item ? "a count of {count} items of {size} bytes at byte {offset}, {limit} bytes left"
                            : "a count of {count} at byte {offset}, more than the {limit} bytes left hold";
        } else {
            e.detail = "a value before byte {offset} that cannot be right";
        }
        return e;
    }

private:
    /// Keeps the first failure with its numbers; out of line, so that reads stay small.
    [[gnu::noinline, gnu::cold]] bool stopAt(Stop why, std::uint64_t count, std::size_t items) {
        if (stop != Stop::none) return false;
        stop = why;
        stopBase = base + offset;
        wanted = count;
        item = std::uint32_t(items);
        left = size - offset;
        return false;
    }

    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t offset = 0;
    std::uint64_t base = 0;  ///< where `data` lies in the stream this reader was cut from
    bool bigEndian = false;
    Stop stop = Stop::none;
    // The first failure: the byte it happened at, counted from the start of the stream this
    // reader was cut from; the bytes or items wanted, the size of an item, and the bytes left.
    std::uint32_t item = 0;
    std::uint64_t stopBase = 0, wanted = 0, left = 0;
};

/// The fault of an element's length outside its bounds: a negative one is malformed, one shorter
/// than the element's `header` leaves the element cut short, a longer one passes the bytes left.
inline ReadErrorKind lengthKind(std::int64_t length, std::int64_t header) {
    return length < 0        ? ReadErrorKind::ElementMalformed
           : length < header ? ReadErrorKind::Truncated
                             : ReadErrorKind::CountPastBytes;
}

}  // namespace jt

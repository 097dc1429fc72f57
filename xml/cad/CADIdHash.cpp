/*
 * Hashes an id to 64 bits with SipHash-1-3: one round per eight-byte word, three to finish. The
 * key is drawn on the first call and kept, so equal ids hash alike within a process, but the
 * values must not be stored or compared between runs.
 */
#include "xml/cad/CADIdHash.h"

#include <chrono>
#include <random>

namespace Kelo {
namespace XML {
namespace CAD {

namespace {

struct Key {
    std::uint64_t k0;
    std::uint64_t k1;
};

// Drawn from the system's random source; where there is none, from the clock and addresses.
Key drawKey() {
    Key key{0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull};
    try {
        std::random_device source;
        key.k0 ^= (std::uint64_t(source()) << 32) ^ source();
        // Each draw gives 32 bits, so two fill one half of the key.
        key.k1 ^= (std::uint64_t(source()) << 32) ^ source();
    } catch (...) {
        key.k0 ^= static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        key.k1 ^= reinterpret_cast<std::uintptr_t>(&key);
    }
    return key;
}

std::uint64_t rotate(std::uint64_t x, int bits) {
    // Needs bits from 1 to 63; a shift by 64 would be undefined.
    return (x << bits) | (x >> (64 - bits));
}

struct State {
    std::uint64_t v0, v1, v2, v3;

    void round() {
        v0 += v1;
        v1 = rotate(v1, 13);
        v1 ^= v0;
        v0 = rotate(v0, 32);
        v2 += v3;
        v3 = rotate(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotate(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotate(v1, 17);
        v1 ^= v2;
        v2 = rotate(v2, 32);
    }

    void absorb(std::uint64_t word) {
        v3 ^= word;
        round();
        v0 ^= word;
    }
};

// The bytes taken as a little-endian number, whatever the machine's order.
std::uint64_t littleEndian(const unsigned char* bytes, std::size_t count) {
    std::uint64_t word = 0;
    // Starts at the last byte, so 01 02 gives 0x0201; a count of zero gives 0.
    for (std::size_t i = count; i-- > 0;) word = (word << 8) | bytes[i];
    return word;
}

}  // namespace

std::uint64_t idHash(std::string_view id) {
    static const Key key = drawKey();
    State s{key.k0 ^ 0x736f6d6570736575ull, key.k1 ^ 0x646f72616e646f6dull, key.k0 ^ 0x6c7967656e657261ull,
            key.k1 ^ 0x7465646279746573ull};
    const auto* bytes = reinterpret_cast<const unsigned char*>(id.data());
    const std::size_t size = id.size();
    std::size_t at = 0;
    for (; at + 8 <= size; at += 8) s.absorb(littleEndian(bytes + at, 8));
    // At most seven bytes remain, leaving the top byte free for the length. A ten-byte id absorbs
    // eight bytes in the loop, then two here with 10 on top.
    s.absorb((std::uint64_t(size & 0xFF) << 56) | littleEndian(bytes + at, size - at));
    s.v2 ^= 0xFF;
    s.round();
    s.round();
    s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

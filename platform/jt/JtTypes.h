#pragma once
#include "platform/jt/JtByteReader.h"

#include <cstdint>
#include <cstring>

namespace jt {

/// A JT globally unique identifier: U32, two U16 and eight U8, read in the file's byte order.
struct Guid {
    std::uint32_t a = 0;
    std::uint16_t b = 0, c = 0;
    std::uint8_t d[8] = {};

    bool operator==(const Guid& o) const { return a == o.a && b == o.b && c == o.c && std::memcmp(d, o.d, 8) == 0; }
    bool operator!=(const Guid& o) const { return !(*this == o); }
};

inline Guid readGuid(ByteReader& in) {
    Guid g;
    g.a = in.u32();
    g.b = in.u16();
    g.c = in.u16();
    in.readBytes(g.d, 8);
    return g;
}

/// The object type identifiers this reader acts on (JT 8.1 reference, Appendix A).
namespace type {
constexpr Guid lsg(std::uint32_t a) {
    return Guid{a, 0x2ac8, 0x11d1, {0x9b, 0x6b, 0x00, 0x80, 0xc7, 0xbb, 0x59, 0x97}};
}
constexpr Guid part(std::uint32_t a) {
    return Guid{a, 0x38fb, 0x11d1, {0xa5, 0x06, 0x00, 0x60, 0x97, 0xbd, 0xc6, 0xe1}};
}

constexpr Guid endOfElements{0xffffffffu, 0xffff, 0xffff, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}};
constexpr Guid partitionNode = lsg(0x10dd103e);
constexpr Guid instanceNode = lsg(0x10dd102a);
constexpr Guid lodNode = lsg(0x10dd102c);
constexpr Guid rangeLodNode = lsg(0x10dd104c);
constexpr Guid switchNode = lsg(0x10dd10f3);
constexpr Guid triStripSetShapeNode = lsg(0x10dd1077);
constexpr Guid polylineSetShapeNode = lsg(0x10dd1046);
constexpr Guid pointSetShapeNode{0x98134716, 0x0010, 0x0818, {0x19, 0x98, 0x08, 0x00, 0x09, 0x83, 0x5d, 0x5a}};
constexpr Guid materialAttribute = lsg(0x10dd1030);
constexpr Guid geometricTransformAttribute = lsg(0x10dd1083);
constexpr Guid stringProperty = lsg(0x10dd106e);
constexpr Guid lateLoadedProperty{0xe0b05be5, 0xfbbd, 0x11d1, {0xa3, 0xa7, 0x00, 0xaa, 0x00, 0xd1, 0x09, 0x54}};
constexpr Guid triStripSetShapeLod = lsg(0x10dd10ab);
constexpr Guid polylineSetShapeLod = lsg(0x10dd10a1);
}  // namespace type

/// The version a file's header names ("Version 9.5 JT" -> 9, 5). What the bytes of a field
/// mean can depend on it: the table of contents' widths, element versions, the packets of mesh
/// data.
struct FileVersion {
    int major = 8;
    int minor = 0;

    bool atLeast(int otherMajor, int otherMinor) const {
        return major != otherMajor ? major > otherMajor : minor >= otherMinor;
    }
};

/// Object base types of an element header (JT 8.1 reference, Table 4).
enum class BaseType : std::uint8_t {
    baseNode = 0,
    groupNode = 1,
    shapeNode = 2,
    attribute = 3,
    shapeLod = 4,
    property = 5,
    objectReference = 6,
    lateLoadedProperty = 8,
    jtBase = 9,
    unknownNode = 255,
};

}  // namespace jt

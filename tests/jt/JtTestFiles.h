#pragma once
// Small JT files for the reader's tests: a scene graph of a few nodes and tri-strip shapes with
// lossless vertex records, written with the stream writer.
#include "JtStreamWriter.h"

#include "platform/jt/JtInt32Packet.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace jt {
namespace test {

constexpr Guid groupNode = type::lsg(0x10dd101b);
constexpr Guid partNode = type::part(0xce357244);

/// Values as residuals of `predictor`, so that unpackResiduals restores them.
inline std::vector<std::int32_t> residualsOf(Predictor predictor, const std::vector<std::int32_t>& values) {
    std::vector<std::int32_t> residuals;
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::vector<std::int32_t> probe = residuals;
        probe.push_back(0);
        unpackResiduals(predictor, probe.data(), probe.size());
        const std::int32_t predicted = probe.back();
        const bool exclusive = predictor == Predictor::Xor1 || predictor == Predictor::Xor2;
        // The difference is taken unsigned so that it wraps where a signed one could overflow,
        // which is undefined.
        residuals.push_back(exclusive ? values[i] ^ predicted
                                      : std::int32_t(std::uint32_t(values[i]) - std::uint32_t(predicted)));
    }
    return residuals;
}

/// An Int32 packet of the Null codec holding `values` as residuals of `predictor`.
inline void nullPacket(StreamWriter& out, Predictor predictor, const std::vector<std::int32_t>& values) {
    // Codec number 0, the Null codec: a count and the plain residuals follow.
    out.u8(0);
    out.vecI32(residualsOf(predictor, values));
}

/// One shape: strip vertices (x, y, z each, optionally with normals) and strip starts + end.
struct StripShape {
    std::vector<std::array<float, 3>> vertices;
    // The last entry is the end of the last strip: {0, 4, 8} means two strips of four vertices.
    std::vector<std::int32_t> strips;
    // When set, every vertex gets the same normal, (0, 0, 1), whatever way the shape faces.
    bool normals = false;
    bool deflate = false;
};

/// The element bytes of a shape LOD segment holding `shape` as a Tri-Strip Set Shape LOD (or, of
/// the same layout, a Polyline Set Shape LOD whose strips are polylines).
inline std::vector<std::uint8_t> triStripLod(const StripShape& shape, bool bigEndian = false,
                                             const Guid& type = type::triStripSetShapeLod) {
    StreamWriter out(bigEndian);
    const std::size_t at = out.beginElement(type, 4);
    out.i16(1);
    out.i32(shape.normals ? 1 : 0);
    out.u32(0);  // quantization parameters
    out.i16(1);
    out.i16(1);
    out.u8(shape.normals ? 1 : 0);
    out.u8(0);
    out.u8(0);
    out.u32(0);  // bits per vertex 0: lossless
    nullPacket(out, Predictor::Stride1, shape.strips);
    StreamWriter records(bigEndian);
    for (const auto& v : shape.vertices) {
        if (shape.normals) {
            records.f32(0);
            records.f32(0);
            records.f32(1);
        }
        for (float c : v) records.f32(c);
    }
    out.i32(std::int32_t(records.size()));
    if (shape.deflate) {
        const std::vector<std::uint8_t> packed = deflated(records.data());
        out.i32(std::int32_t(packed.size()));
        out.bytesOf(packed);
    } else {
        out.i32(-std::int32_t(records.size()));
        out.bytesOf(records.data());
    }
    out.endElement(at);
    return out.data();
}

/// Writes the elements of a logical scene graph segment as a file of `version` has them: the
/// local version fields of 9.x (16 bits) and 10.x (8 bits), 10.x's wider attributes, and one
/// element list for graph elements and property atoms from 10.5 on.
class SceneGraphWriter {
public:
    explicit SceneGraphWriter(bool bigEndian = false, FileVersion version = FileVersion{8, 1})
        : out(bigEndian), atoms(bigEndian), version(version) {}

    void group(const Guid& type, std::int32_t id, const std::vector<std::int32_t>& children,
               const std::vector<std::int32_t>& attributes = {}, const std::string& fileName = std::string(),
               std::uint32_t flags = 0, std::int32_t selected = -1) {
        const std::size_t at = out.beginElement(type, 1);
        nodeHead(id, flags, attributes);
        localVersion(out);
        out.vecI32(children);
        if (type == type::partitionNode) {
            if (version.major >= 10) out.u8(1);
            out.i32(0);
            out.mbString(fileName);
            for (int i = 0; i < 7; ++i) out.f32(0);  // box and area
            for (int i = 0; i < 6; ++i) out.i32(0);  // count ranges
        } else if (type == partNode) {
            out.i16(1);
            out.i16(1);
            out.i32(0);
        } else if (type == type::rangeLodNode) {
            out.vecI32({});
            out.i32(0);
            out.vecI32({});
            for (int i = 0; i < 3; ++i) out.f32(0);
        } else if (type == type::switchNode) {
            localVersion(out);
            out.i32(selected);
        }
        out.endElement(at);
    }
    void instance(std::int32_t id, std::int32_t child, const std::vector<std::int32_t>& attributes = {}) {
        const std::size_t at = out.beginElement(type::instanceNode, 0);
        nodeHead(id, 0, attributes);
        localVersion(out);
        out.i32(child);
        out.endElement(at);
    }
    void triStripShape(std::int32_t id, const std::vector<std::int32_t>& attributes = {},
                       const Guid& type = type::triStripSetShapeNode) {
        const std::size_t at = out.beginElement(type, 2);
        nodeHead(id, 0, attributes);
        for (int i = 0; i < 13; ++i) out.f32(0);  // boxes and area
        for (int i = 0; i < 6; ++i) out.i32(0);   // count ranges
        out.i32(0);
        out.f32(0);
        out.endElement(at);
    }
    void material(std::int32_t id, std::array<float, 3> diffuse) {
        const std::size_t at = out.beginElement(type::materialAttribute, 3);
        attributeHead(id);
        if (version.major == 8) {
            out.u16(0x0001 | 0x0002 | 0x0004 | 0x0008);  // ambient, emission, specular as one value each
            out.f32(0.1f);
        } else {
            out.u16(0);
            for (float c : {0.1f, 0.1f, 0.1f, 1.f}) out.f32(c);
        }
        for (float c : diffuse) out.f32(c);
        out.f32(0.75f);  // alpha
        if (version.major == 8) {
            out.f32(0.5f);  // specular
            out.f32(0.f);   // emission
        } else {
            for (float c : {0.5f, 0.5f, 0.5f, 1.f, 0.f, 0.f, 0.f, 1.f}) out.f32(c);
        }
        out.f32(20.f);
        if (version.major >= 10) {
            out.f32(0.f);  // reflectivity
            out.f32(0.f);  // bumpiness
        }
        out.endElement(at);
    }
    void translation(std::int32_t id, float x, float y, float z) {
        const std::size_t at = out.beginElement(type::geometricTransformAttribute, 3);
        attributeHead(id);
        out.u16(0x000e);  // elements 12 to 14: the translation
        for (float c : {x, y, z}) {
            if (version.major >= 10)
                out.f64(c);
            else
                out.f32(c);
        }
        out.endElement(at);
    }
    /// A string key and value on `node`.
    void stringProperty(std::int32_t node, const std::string& key, const std::string& value) {
        const std::int32_t k = nextAtom++, v = nextAtom++;
        stringAtom(k, key);
        stringAtom(v, value);
        table.push_back({node, k, v});
    }
    /// The shape implementation of `node`: the segment `segment`.
    void shapeSegment(std::int32_t node, const Guid& segment) {
        const std::int32_t k = nextAtom++, v = nextAtom++;
        stringAtom(k, "JT_LLPROP_SHAPEIMPL");
        const std::size_t at = atoms.beginElement(type::lateLoadedProperty, 8);
        atoms.i32(v);
        localVersion(atoms);
        atoms.u32(0);
        localVersion(atoms);
        atoms.guid(segment);
        atoms.i32(7);
        if (version.major >= 9) {
            atoms.i32(0);  // payload object
            atoms.i32(0);
        }
        atoms.endElement(at);
        table.push_back({node, k, v});
    }

    std::vector<std::uint8_t> finish() {
        StreamWriter whole = out;
        if (!version.atLeast(10, 5)) whole.endOfElements();
        whole.bytesOf(atoms.data());
        whole.endOfElements();
        whole.i16(1);
        std::vector<std::int32_t> nodes;
        for (const auto& row : table)
            if (std::find(nodes.begin(), nodes.end(), row[0]) == nodes.end()) nodes.push_back(row[0]);
        whole.i32(std::int32_t(nodes.size()));
        for (std::int32_t node : nodes) {
            whole.i32(node);
            for (const auto& row : table)
                if (row[0] == node) {
                    whole.i32(row[1]);
                    whole.i32(row[2]);
                }
            whole.i32(0);
        }
        return whole.data();
    }

private:
    void localVersion(StreamWriter& to) {
        if (version.major == 9) to.i16(1);
        if (version.major >= 10) to.u8(1);
    }
    void nodeHead(std::int32_t id, std::uint32_t flags, const std::vector<std::int32_t>& attributes) {
        out.i32(id);
        localVersion(out);
        out.u32(flags);
        out.vecI32(attributes);
    }
    void attributeHead(std::int32_t id) {
        out.i32(id);
        localVersion(out);
        out.u8(0);
        out.u32(0);
        if (version.major >= 10) out.u32(0);  // field final flags
        localVersion(out);
    }
    void stringAtom(std::int32_t id, const std::string& text) {
        const std::size_t at = atoms.beginElement(type::stringProperty, 5);
        atoms.i32(id);
        localVersion(atoms);
        atoms.u32(0);
        localVersion(atoms);
        atoms.mbString(text);
        atoms.endElement(at);
    }

    StreamWriter out;
    StreamWriter atoms;
    FileVersion version;
    // Rows of node id, key atom id and value atom id.
    std::vector<std::array<std::int32_t, 3>> table;
    // Starts well above the small ids that callers give to nodes and attributes, so atoms do not
    // clash with them.
    std::int32_t nextAtom = 1000;
};

}  // namespace test
}  // namespace jt

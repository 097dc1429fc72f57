/*
 * Decodes the elements of a logical scene graph segment into the maps of SceneGraph, keyed by
 * object id. Child and attribute ids are stored as the numbers found, with no check that they name
 * an entry. readSceneGraph runs readElements over one list or two, then readPropertyTable, which
 * must come last because keep looks up key and value atoms that the element lists have put in the
 * map. An element is decoded from a reader of its own, bounded by its length, and a read past its
 * end shows as a failed reader, which the callers turn into a ReadError.
 */
#include "platform/jt/JtSceneGraph.h"

namespace jt {
namespace {

constexpr std::size_t elementHeaderSize = 16;  // object type id; the base type follows when not the end marker

/// Appends an I32 count and that many I32 values; false when the bytes cannot hold them.
bool readIdList(ByteReader& in, std::vector<std::int32_t>& out) {
    const std::int32_t count = in.i32();
    // The count is held against the bytes left before the resize, so a false count in a short
    // element cannot ask for a huge allocation.
    if (count < 0 || !in.fits(std::uint64_t(count), 4)) return in.fail(), false;
    out.resize(std::size_t(count));
    for (std::int32_t& id : out) id = in.i32();
    return in.ok();
}

void readRgba(ByteReader& in, float rgb[3], float* alpha = nullptr) {
    // The fourth value is read even when the caller has no use for it, since the next field starts
    // after it.
    for (int i = 0; i < 3; ++i) rgb[i] = in.f32();
    const float a = in.f32();
    if (alpha) *alpha = a;
}

/// A local version number: 16 bits in 9.x, 8 bits in 10.x, none in 8.x.
void skipVersion(ByteReader& in, const FileVersion& version) {
    if (version.major == 9) in.i16();
    if (version.major >= 10) in.u8();
}

void readMaterial(ByteReader& in, Material& m, const FileVersion& version) {
    skipVersion(in, version);
    const std::uint16_t flags = in.u16();
    // 8.x may give a colour as one grey value; later versions always give all four.
    const bool patterns = version.major == 8 && (flags & 0x0001);
    // A grey colour takes 4 bytes in place of 16, so a flag taken wrongly would shift the fields
    // after it. With flags 0x0003 in 8.x, ambient is one value while specular and emission have
    // four; diffuse has four whatever the flags say.
    auto colour = [&](float rgb[3], bool common) {
        if (patterns && common) {
            const float c = in.f32();
            rgb[0] = rgb[1] = rgb[2] = c;
        } else {
            readRgba(in, rgb);
        }
    };
    colour(m.ambient, flags & 0x0002);
    float alpha = 1.f;
    readRgba(in, m.diffuse, &alpha);
    colour(m.specular, flags & 0x0008);
    colour(m.emission, flags & 0x0004);
    m.shininess = in.f32();
    // Alpha 0.25 gives transparency 0.75; an alpha outside 0 to 1, or not a number, gives an
    // opaque material.
    m.transparency = alpha >= 0.f && alpha <= 1.f ? 1.f - alpha : 0.f;
}

void readTransform(ByteReader& in, float matrix[16], const FileVersion& version) {
    skipVersion(in, version);
    std::uint16_t mask = in.u16();
    // 10.x stores the values as F64, and so do some 9.x writers: the element's length tells.
    unsigned count = 0;
    // Each step clears the lowest set bit, so the loop counts the values that are stored.
    for (std::uint16_t m = mask; m; m = std::uint16_t(m & (m - 1))) ++count;
    // With 3 values stored, a 9.x element with 24 or more bytes left is read as F64, and one with
    // fewer as F32.
    const bool wide = version.major >= 10 || (version.major == 9 && in.remaining() >= 8 * std::size_t(count));
    // The highest mask bit stands for element 0. A mask of 0x000E reads elements 12, 13 and 14 and
    // leaves the others as the caller set them, which is the identity for a new Attribute.
    for (int i = 0; i < 16; ++i, mask = std::uint16_t(mask << 1))
        if (mask & 0x8000) matrix[i] = wide ? float(in.f64()) : in.f32();
}

/// A partition's flags and file name. 10.x writers may put a version byte before the flags;
/// the fields after the name (a box, an area, three count ranges, and maybe a second box) tell
/// which layout the element has.
void readPartition(ByteReader& in, SceneGraph::GraphNode& node, const FileVersion& version) {
    const ByteReader start = in;
    // The first attempt reads no version byte, the second skips one. Restoring the copy also
    // undoes a failed read of the first attempt.
    for (int attempt = 0; attempt < 2; ++attempt) {
        in = start;
        if (attempt == 1) in.u8();
        in.i32();  // partition flags
        node.fileName = readMbString(in);
        // 52 bytes must remain after the name, or 76 with the second box. Before 10.x there is one
        // layout, so the first attempt stands unchecked.
        constexpr std::size_t rest = 24 + 4 + 3 * 8;
        if (version.major < 10 || (in.ok() && (in.remaining() == rest || in.remaining() == rest + 24))) return;
    }
    in = start;
    // Neither layout left a known length, so the one without the version byte is taken; if that
    // fails, readNode sees the failed reader.
    in.i32();
    node.fileName = readMbString(in);
}

bool readNode(ByteReader& in, const Guid& type, BaseType base, SceneGraph& graph, std::int32_t& id,
              const FileVersion& version) {
    SceneGraph::GraphNode node;
    id = in.i32();
    skipVersion(in, version);
    node.flags = in.u32();
    if (!readIdList(in, node.attributes)) return false;
    // An instance is told by its type id before the base type is looked at; it holds a single
    // child id with no count in front.
    if (type == type::instanceNode) {
        node.kind = SceneGraph::NodeKind::instance;
        skipVersion(in, version);
        node.children.push_back(in.i32());
    } else if (base == BaseType::groupNode) {
        node.kind = SceneGraph::NodeKind::group;
        skipVersion(in, version);
        if (!readIdList(in, node.children)) return false;
        if (type == type::partitionNode) {
            node.kind = SceneGraph::NodeKind::partition;
            readPartition(in, node, version);
        } else if (type == type::lodNode || type == type::rangeLodNode) {
            node.kind = SceneGraph::NodeKind::lod;
        } else if (type == type::switchNode) {
            node.kind = SceneGraph::NodeKind::switchNode;
            skipVersion(in, version);
            node.selected = in.i32();
        }
    } else if (base == BaseType::shapeNode) {
        node.kind = type == type::triStripSetShapeNode   ? SceneGraph::NodeKind::triStripShape
                    : type == type::polylineSetShapeNode ? SceneGraph::NodeKind::polylineShape
                    : type == type::pointSetShapeNode    ? SceneGraph::NodeKind::pointShape
                                                         : SceneGraph::NodeKind::shape;
    }
    if (!in.ok()) return false;
    // A later node with the same id replaces the earlier one. Nothing is stored for a node that
    // was cut short, as the reader is tested first.
    graph.nodes[id] = std::move(node);
    if (graph.root < 0) graph.root = id;
    return true;
}

bool readAttribute(ByteReader& in, const Guid& type, SceneGraph& graph, const FileVersion& version) {
    SceneGraph::Attribute attribute;
    const std::int32_t id = in.i32();
    skipVersion(in, version);
    attribute.stateFlags = in.u8();
    in.u32();                           // field inhibit flags
    if (version.major >= 10) in.u32();  // field final flags
    if (type == type::materialAttribute) {
        attribute.kind = SceneGraph::AttributeKind::material;
        readMaterial(in, attribute.material, version);
    } else if (type == type::geometricTransformAttribute) {
        attribute.kind = SceneGraph::AttributeKind::transform;
        readTransform(in, attribute.matrix, version);
    }
    // An attribute of another type gets here with kind other and the rest of its bytes unread, and
    // is stored all the same.
    if (!in.ok()) return false;
    graph.attributes[id] = attribute;
    return true;
}

bool readProperty(ByteReader& in, const Guid& type, SceneGraph& graph, const FileVersion& version) {
    SceneGraph::Property property;
    const std::int32_t id = in.i32();
    skipVersion(in, version);
    in.u32();  // state flags
    if (type == type::stringProperty) {
        property.kind = SceneGraph::PropertyKind::string;
        skipVersion(in, version);
        property.text = readMbString(in);
    } else if (type == type::lateLoadedProperty) {
        property.kind = SceneGraph::PropertyKind::lateLoaded;
        skipVersion(in, version);
        property.segment = readGuid(in);
    }
    // As with attributes, a property of an unknown type is kept with kind other, which keep then
    // ignores.
    if (!in.ok()) return false;
    graph.properties[id] = std::move(property);
    return true;
}

enum class ElementList { graph, properties, both };

/// Reads elements up to the end marker; `list` selects the graph elements, the property atoms, or
/// (10.5, one list for both) all of them.
bool readElements(ByteReader& in, SceneGraph& graph, ElementList list, const FileVersion& version, ReadError& why) {
    const bool nodes = list != ElementList::properties;
    const bool atoms = list != ElementList::graph;
    for (;;) {
        const std::int32_t length = in.i32();
        if (!in.ok())
            return why = in.error(ReadErrorKind::Truncated, "the scene graph ends before its end-of-elements marker"),
                   false;
        // The length counts from the type id on. Negative values are caught by the first test,
        // before the cast could turn them into huge sizes.
        if (length < std::int32_t(elementHeaderSize) || std::size_t(length) > in.remaining()) {
            why = ReadError(lengthKind(length, elementHeaderSize), "an element claims {count} bytes, {limit} remain",
                            length, in.remaining());
            why.offset = in.position();
            return false;
        }
        // The outer reader moves past the whole element here, so the functions below may leave
        // trailing fields unread without upsetting the next element.
        ByteReader element = in.sub(std::size_t(length));
        const Guid type = readGuid(element);
        if (type == type::endOfElements) return true;
        const BaseType base = BaseType(element.u8());
        bool read = true;
        std::int32_t id = 0;
        switch (base) {
        case BaseType::baseNode:
        case BaseType::groupNode:
        case BaseType::shapeNode:
            // An element that does not belong to the list being read counts as read, and is passed
            // over.
            read = !nodes || readNode(element, type, base, graph, id, version);
            break;
        case BaseType::attribute:
            read = !nodes || readAttribute(element, type, graph, version);
            break;
        case BaseType::property:
        case BaseType::objectReference:
        case BaseType::lateLoadedProperty:
            read = !atoms || readProperty(element, type, graph, version);
            break;
        default:
            break;
        }
        if (!read) {
            why = element.error(ReadErrorKind::ElementMalformed, "an element cannot be read");
            why.elementType = int(base);
            return false;
        }
    }
}

/// Keeps a key/value pair of `node` when it is one this reader uses and the first of its key.
void keep(SceneGraph& graph, std::int32_t node, std::int32_t keyId, std::int32_t valueId) {
    const auto key = graph.properties.find(keyId);
    const auto value = graph.properties.find(valueId);
    if (key == graph.properties.end() || value == graph.properties.end() ||
        key->second.kind != SceneGraph::PropertyKind::string)
        return;
    const std::string& k = key->second.text;
    const SceneGraph::Property& v = value->second;
    if (v.kind == SceneGraph::PropertyKind::string) {
        if (k == "JT_PROP_NAME" || k == "JT_PROP_MEASUREMENT_UNITS") {
            SceneGraph::NodeProperties& p = graph.nodeProperties[node];
            std::string& field = k == "JT_PROP_NAME" ? p.name : p.units;
            // An empty text does not hold the place: a later pair with the same key and some text
            // still fills the field.
            if (field.empty()) field = v.text;
        }
    } else if (v.kind == SceneGraph::PropertyKind::lateLoaded && k == "JT_LLPROP_SHAPEIMPL") {
        SceneGraph::NodeProperties& p = graph.nodeProperties[node];
        if (!p.hasShape) {
            p.hasShape = true;
            p.shape = v.segment;
        }
    }
}

bool readPropertyTable(ByteReader& in, SceneGraph& graph, ReadError& why) {
    in.i16();  // version
    const std::int32_t tables = in.i32();
    if (tables < 0)
        return why = ReadError(ReadErrorKind::ElementMalformed, "the property table claims {count} nodes", tables),
               false;
    // A node takes at least 8 bytes, its id and the zero key that ends its pairs.
    if (!in.fits(std::uint64_t(tables), 8))
        return why = in.error(ReadErrorKind::Truncated, "the property table cannot be read"), false;
    for (std::int32_t t = 0; t < tables && in.ok(); ++t) {
        const std::int32_t node = in.i32();
        for (;;) {
            const std::int32_t key = in.i32();
            // A zero key ends the pairs of a node: the values 5, 7, 8, 0 give node 5 the single
            // pair of key atom 7 and value atom 8.
            if (key == 0 || !in.ok()) break;
            keep(graph, node, key, in.i32());
        }
    }
    return in.ok() || (why = in.error(ReadErrorKind::Truncated, "the property table is cut short"), false);
}

}  // namespace

std::string readMbString(ByteReader& in) {
    const std::int32_t count = in.i32();
    if (count < 0 || !in.fits(std::uint64_t(count), 2)) return in.fail(), std::string();
    std::string text;
    text.reserve(std::size_t(count));
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint16_t c = in.u16();
        if (c < 0x80) {
            text += char(c);
        } else if (c < 0x800) {
            // U+00E9 becomes the two bytes C3 A9.
            text += char(0xc0 | (c >> 6));
            text += char(0x80 | (c & 0x3f));
        } else {
            // U+20AC becomes the three bytes E2 82 AC.
            text += char(0xe0 | (c >> 12));
            text += char(0x80 | ((c >> 6) & 0x3f));
            text += char(0x80 | (c & 0x3f));
        }
    }
    return text;
}

bool readSceneGraph(ByteReader in, SceneGraph& graph, ReadError& why, const FileVersion& version) {
    // From 10.5 on one end marker closes nodes and atoms together; earlier files have two lists
    // one after the other, so the graph list must be read first to bring the reader to the atoms.
    if (version.atLeast(10, 5)) {
        if (!readElements(in, graph, ElementList::both, version, why)) return false;
    } else if (!readElements(in, graph, ElementList::graph, version, why) ||
               !readElements(in, graph, ElementList::properties, version, why)) {
        return false;
    }
    if (graph.root < 0)
        return why = ReadError(ReadErrorKind::SceneGraphMalformed, "the scene graph has no node"), false;
    return readPropertyTable(in, graph, why);
}

const SceneGraph::NodeProperties& SceneGraph::propertiesOf(std::int32_t node) const {
    // One shared empty set lets the function return a reference for nodes without an entry too.
    static const NodeProperties none;
    const auto found = nodeProperties.find(node);
    return found == nodeProperties.end() ? none : found->second;
}

}  // namespace jt

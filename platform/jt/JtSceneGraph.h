#pragma once
#include "platform/jt/JtByteReader.h"
#include "platform/jt/JtModel.h"
#include "platform/jt/JtTypes.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace jt {

/// The logical scene graph segment as read: nodes, attributes and property atoms by object id,
/// and of the property table what this reader uses of each node. Elements this reader does not
/// know are skipped by their length.
struct SceneGraph {
    enum class NodeKind {
        group,
        partition,
        instance,
        lod,
        switchNode,
        shape,
        triStripShape,
        polylineShape,
        pointShape,
        other
    };
    struct GraphNode {
        NodeKind kind = NodeKind::other;
        std::uint32_t flags = 0;
        std::vector<std::int32_t> attributes;
        std::vector<std::int32_t> children;
        std::string fileName;        ///< a partition's referenced file
        std::int32_t selected = -1;  ///< a switch node's shown child; -1 for none
    };
    enum class AttributeKind { material, transform, other };
    struct Attribute {
        AttributeKind kind = AttributeKind::other;
        std::uint8_t stateFlags = 0;
        Material material;
        float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    };
    enum class PropertyKind { string, lateLoaded, other };
    struct Property {
        PropertyKind kind = PropertyKind::other;
        std::string text;
        Guid segment;
    };

    /// The properties of a node that this reader uses, found once in the property table: the
    /// first "JT_PROP_NAME" and "JT_PROP_MEASUREMENT_UNITS" texts and "JT_LLPROP_SHAPEIMPL" segment.
    struct NodeProperties {
        std::string name;
        std::string units;
        bool hasShape = false;
        Guid shape;
    };

    std::unordered_map<std::int32_t, GraphNode> nodes;
    std::unordered_map<std::int32_t, Attribute> attributes;
    std::unordered_map<std::int32_t, Property> properties;
    std::unordered_map<std::int32_t, NodeProperties> nodeProperties;
    std::int32_t root = -1;  ///< the first node element

    /// The properties of `node`; an empty set when it has none.
    const NodeProperties& propertiesOf(std::int32_t node) const;
};

/// Reads the element bytes of a logical scene graph segment of a file of `version`. False with
/// `why` set when an element is cut short or a count exceeds the bytes that hold it.
bool readSceneGraph(ByteReader in, SceneGraph& graph, ReadError& why, const FileVersion& version = FileVersion());

/// An MbString (I32 count, U16 characters) as UTF-8; fails the reader when it is cut short.
std::string readMbString(ByteReader& in);

}  // namespace jt

/*
 * Gives a readable view of an imported scene: a text tree, and the counts for a closing summary.
 * writeSceneText visits the nodes with their depth and builds each line from the name, a
 * description of the core, and marks for sharing, inactivity and file information.
 * collectSceneStats is a separate pass that adds to the statistics it is given, so calls for
 * several roots accumulate. It tracks materials twice, by object and by value, and
 * MaterialValueHash serves the set of values.
 */
#include "tools/SceneText.h"

#include "platform/host/ExtReference.h"
#include "platform/host/znNodeUtils.h"
#include "platform/osg/Geometry.h"
#include "platform/osg/MaterialGroup.h"
#include "platform/osg/MaterialPool.h"
#include "platform/osg/Transform.h"
#include "tools/view/ContainerCast.h"
#include "tools/NodeWalk.h"
#include "tools/JsonWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace PlmxmlHost {

namespace {

// Keeps the indent to 64 characters at most, two for each level. Without a limit, a chain of n
// nodes would cost spaces in proportion to n squared.
constexpr std::size_t maxIndentDepth = 32;

/// A name as it stands, so the tree reads at a glance; quoted when it is empty or holds a control
/// character, so every node keeps to one line.
std::string displayName(const char* name) {
    if (!name) return "<unnamed>";
    bool plain = *name != '\0';
    // The cast matters where char is signed: bytes of UTF-8 letters would be negative there and
    // pass for control characters. A tab (0x09) ends the loop and gets the name quoted.
    for (const char* c = name; *c && plain; ++c) plain = static_cast<unsigned char>(*c) >= 0x20;
    return plain ? std::string(name) : JsonWriter::quote(name);
}

std::string triple(const float* v) {
    return "(" + JsonWriter::formatNumber(v[0]) + ", " + JsonWriter::formatNumber(v[1]) + ", " +
           JsonWriter::formatNumber(v[2]) + ")";
}

// Compares exactly, so a rounding remainder of 1e-7 already counts as rotated or scaled. The
// translation column is left to the caller.
bool isIdentity3x3(const osg::Matrix& m) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (m.get(r, c) != (r == c ? 1.f : 0.f)) return false;
    return true;
}

void describeMaterial(std::ostream& out, const osg::MaterialPtr& material) {
    if (!material) {
        out << " no material";
        return;
    }
    const auto* simple = as<osg::SimpleMaterial>(material.get());
    const std::string* name = simple ? simple->getName() : nullptr;
    out << ' ' << (name ? JsonWriter::quote(*name) : std::string("<unnamed>"));
    if (simple) out << " diffuse " << triple(simple->getDiffuse().getValues());
    // The kind is added when the exact type is not SimpleMaterial, so a type derived from it shows
    // both its diffuse colour and its own kind.
    if (std::string(material->getType().getCName()) != "SimpleMaterial")
        out << " (" << material->getType().getCName() << ')';
}

// Needs a core that is not null; writeSceneText checks this before calling. Values that change
// nothing, such as a scale of 1, 1, 1, are left out.
void describeCore(std::ostream& out, const osg::NodeCore* core) {
    out << core->getType().getCName();
    // Must be tested before the general Transform, which would also match and say no more than
    // "rotated or scaled".
    if (const auto* components = as<osg::ComponentTransform>(core)) {
        const osg::Vec3f& t = components->getTranslation();
        const osg::Quaternion& r = components->getRotation();
        const osg::Vec3f& s = components->getScale();
        if (t != osg::Vec3f()) out << " translation " << triple(t.getValues());
        // The length of the quaternion's vector part turns it into a unit axis. Near zero there is
        // no usable axis, so the test below also prevents a division by zero.
        const float len = std::sqrt(r.x() * r.x() + r.y() * r.y() + r.z() * r.z());
        if (len > 1e-6f) {
            const float axis[3] = {r.x() / len, r.y() / len, r.z() / len};
            // The clamp keeps acos from giving NaN when rounding puts w just above 1. For example,
            // w = 0.7071 gives 2 * 0.7854 radians, which prints as about 90 degrees.
            const float degrees = 2.f * std::acos(std::clamp(r.w(), -1.f, 1.f)) * 57.2957795f;
            out << " rotation " << JsonWriter::formatNumber(degrees) << " deg about " << triple(axis);
        }
        if (s != osg::Vec3f(1.f, 1.f, 1.f)) out << " scale " << triple(s.getValues());
    } else if (const auto* transform = as<osg::Transform>(core)) {
        const osg::Matrix& m = transform->getMatrix();
        const float t[3] = {m.get(0, 3), m.get(1, 3), m.get(2, 3)};
        if (t[0] != 0.f || t[1] != 0.f || t[2] != 0.f) out << " translation " << triple(t);
        if (!isIdentity3x3(m)) out << " rotated or scaled";
    } else if (const auto* group = as<osg::MaterialGroup>(core)) {
        describeMaterial(out, group->getMaterial());
    } else if (const auto* reference = as<osg::ExtReference>(core)) {
        out << ' ' << JsonWriter::quote(reference->getFilePath());
    } else if (const auto* geometry = as<osg::Geometry>(core)) {
        out << ' ' << geometry->getTriangleCount() << " triangles, ";
        if (geometry->getLineCount() > 0) out << geometry->getLineCount() << " lines, ";
        out << geometry->getPositions().size() << " vertices,";
        describeMaterial(out, geometry->getMaterial());
    } else if (const auto* pool = as<osg::MaterialPool>(core)) {
        out << ' ' << pool->getMaterials().size() << " materials";
    }
}

}  // namespace

// Covers the same fields as operator==, so equal values hash alike. Multiplying after each word
// makes the order count, and the last shift folds high bits into the low ones. The type's address
// is the seed, so hashes may differ between runs.
std::size_t MaterialValueHash::operator()(const MaterialValue& value) const {
    std::uint64_t hash = reinterpret_cast<std::uintptr_t>(value.type);
    for (const std::uint32_t bits : value.bits) hash = (hash ^ bits) * 0x100000001b3ull;
    return static_cast<std::size_t>(hash ^ (hash >> 29));
}

void collectSceneStats(const osg::NodePtr& root, SceneStats& stats) {
    auto count = [&stats](const osg::MaterialPtr& material) {
        if (!material) return;
        const std::size_t before = stats.materials.size();
        stats.materials.number(material.get());
        // An unchanged size means this object was numbered before, so its value is worked out only
        // once.
        if (stats.materials.size() == before) return;
        // The bits start as zeros and stay so for materials that are not simple; those are told
        // apart by type alone.
        MaterialValue value;
        value.type = &material->getType();
        if (const auto* simple = as<osg::SimpleMaterial>(material.get())) {
            // Four colours of three floats, then shininess and transparency, fill exactly the 14
            // slots of `bits`. Another property needs a larger array, or `put` writes past its
            // end.
            std::size_t at = 0;
            const auto put = [&value, &at](float number) {
                // Minus zero compares equal to zero and is replaced by plus zero here; otherwise
                // their differing bits would make two values.
                if (number == 0.f) number = 0.f;
                std::memcpy(&value.bits[at++], &number, sizeof number);
            };
            for (const osg::Color3f* colour :
                 {&simple->getAmbient(), &simple->getDiffuse(), &simple->getSpecular(), &simple->getEmission()})
                for (int i = 0; i < 3; ++i) put(colour->getValues()[i]);
            put(simple->getShininess());
            put(simple->getTransparency());
        }
        // The set drops repeats: three copies of the same red material count as three objects but
        // one value.
        stats.materialValues.insert(value);
    };
    enum class Kind { Other, MaterialGroup, Geometry, Reference };
    // A scene holds a handful of core types: each is classified once, not at every node (the
    // derivation walk per node was most of a large import's summary).
    std::vector<std::pair<const osg::FieldContainerType*, Kind>> kinds;
    const auto kindOf = [&kinds](const osg::NodeCore* core) {
        const osg::FieldContainerType* type = &core->getType();
        for (const auto& [known, kind] : kinds)
            if (known == type) return kind;
        // Derived types take the kind of their base, which is what makes the static_casts in the
        // switch below valid. A type added there needs its own kind here.
        const Kind kind = type->isDerivedFrom(osg::MaterialGroup::getClassType()) ? Kind::MaterialGroup
                          : type->isDerivedFrom(osg::Geometry::getClassType())    ? Kind::Geometry
                          : type->isDerivedFrom(osg::ExtReference::getClassType()) ? Kind::Reference
                                                                                   : Kind::Other;
        kinds.emplace_back(type, kind);
        return kind;
    };
    osg::visitSubtree(root, [&](const osg::Node& node) {
        ++stats.nodes;
        const osg::NodeCore* core = node.getCore().get();
        if (!core) return;
        switch (kindOf(core)) {
        case Kind::MaterialGroup:
            count(static_cast<const osg::MaterialGroup*>(core)->getMaterial());
            break;
        case Kind::Geometry:
            count(static_cast<const osg::Geometry*>(core)->getMaterial());
            break;
        case Kind::Reference:
            if (node.getNChildren() > 0) ++stats.geometryReferences;
            break;
        case Kind::Other:
            break;
        }
    });
}

void writeSceneText(std::ostream& out, const osg::NodePtr& root, ObjectNumbering& sharedCores) {
    forEachNode(root, [&](const osg::NodePtr& node, std::size_t depth) {
        // Past the limit the indent no longer shows the level, so the number does: a node at depth
        // 33 starts with "[33] ".
        if (depth > maxIndentDepth) out << '[' << depth << "] ";
        for (std::size_t i = 0, n = std::min(depth, maxIndentDepth); i < n; ++i) out << "  ";
        out << displayName(osg::getName(node)) << "  ";
        const osg::NodeCore* core = node->getCore().get();
        if (core)
            describeCore(out, core);
        else
            out << "(no core)";
        // Only shared cores ask for a number. Passing the same numbering for several trees lets a
        // core found in more than one keep its number.
        if (core && core->getParents().size() > 1)
            out << "  [shared core #" << sharedCores.number(core) << ", " << core->getParents().size() << " nodes]";
        if (!node->getActive()) out << "  [inactive]";
        if (const std::string* fileInfo = znNodeUtils::getFileInfo(node))
            out << "  file " << JsonWriter::quote(*fileInfo);
        out << '\n';
    });
}

}  // namespace PlmxmlHost

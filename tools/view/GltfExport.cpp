#include "tools/view/GltfExport.h"

#include "platform/host/Utf8.h"
#include "platform/osg/Material.h"
#include "tools/view/AtomicFile.h"
#include "tools/view/VisibleScene.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <exception>
#include <map>
#include <ostream>
#include <sstream>
#include <tuple>
#include <utility>

namespace PlmxmlHost {

namespace {

constexpr int arrayBuffer = 34962;  // glTF buffer view targets
constexpr int elementArrayBuffer = 34963;

bool endsWith(const std::string& text, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    if (text.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != suffix[i]) return false;
    return true;
}

/// `text` as glTF needs it, in UTF-8: each byte that starts no well-formed sequence (names from a
/// file in another encoding) becomes U+FFFD.
std::string utf8(const std::string& text) {
    std::string out;
    bool replaced = false;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8SequenceLength(text, i);
        if (length == 0) {
            if (!replaced) out.assign(text, 0, i);
            replaced = true;
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        if (replaced) out.append(text, i, length);
        i += length;
    }
    return replaced ? out : text;
}

/// `text` as a URI path segment: every byte but the unreserved ones as %XX.
std::string percentEncoded(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

/// The model's JSON, laid out for reading, with one buffer of `byteLength` bytes at `uri` when
/// `uri` is not empty. tinygltf writes a buffer into a stream only as a data URI in the JSON, so
/// the model goes without its buffer and the buffer's entry is added as the last member.
std::string gltfJson(const tinygltf::Model& model, std::size_t byteLength, const std::string& uri) {
    std::ostringstream out;
    tinygltf::TinyGLTF().WriteGltfSceneToStream(&model, out, true, false);
    std::string json = out.str();
    if (uri.empty()) return json;
    const std::size_t lastMember = json.find_last_not_of(" \n", json.find_last_of('}') - 1);
    json.insert(lastMember + 1, ",\n  \"buffers\": [\n    {\n      \"byteLength\": " + std::to_string(byteLength) +
                                    ",\n      \"uri\": \"" + uri + "\"\n    }\n  ]");
    return json;
}

/// Writes `model` as JSON to `path` with its buffer in a ".bin" file of the same name beside it,
/// named in the JSON by a relative URI (spelt with %XX where a URI needs it); both files whole, or
/// neither changed.
bool writeJsonWithData(tinygltf::Model& model, const std::string& path, std::string& error) {
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string binName = base.substr(0, base.find_last_of('.')) + ".bin";
    const bool hasData = !model.buffers.empty();
    std::vector<unsigned char> data;
    if (hasData) {
        data = std::move(model.buffers.front().data);
        model.buffers.clear();
    }
    const std::string json = gltfJson(model, data.size(), hasData ? percentEncoded(binName) : std::string());
    AtomicFile jsonFile(path), dataFile(folder + binName);
    if (!jsonFile.open(error) || !jsonFile.write(json.data(), json.size(), error)) return false;
    if (hasData && !(dataFile.open(error) && dataFile.write(data.data(), data.size(), error))) return false;
    if (!jsonFile.close(error) || (hasData && !dataFile.close(error))) return false;
    // The data is renamed into place first: the JSON names it, so a new JSON never stands beside
    // the old data, which would read as a broken model; the old JSON with the new data lasts only
    // until the second rename.
    return (!hasData || dataFile.commit(error)) && jsonFile.commit(error);
}

/// Writes `model` as one binary file; tinygltf writes it into the file's stream.
bool writeBinary(const tinygltf::Model& model, const std::string& path, std::string& error) {
    AtomicFile file(path);
    if (!file.open(error)) return false;
    AtomicFileBuffer buffer(file);
    std::ostream out(&buffer);
    tinygltf::TinyGLTF().WriteGltfSceneToStream(&model, out, false, true);
    if (!buffer.error().empty()) {
        error = buffer.error();
        return false;
    }
    return file.commit(error);
}

double unit(float value) {
    return std::isfinite(value) ? std::clamp(double(value), 0.0, 1.0) : 0.0;
}

/// A colour component as glTF takes it, linear, from the sRGB the host shows (the sRGB transfer
/// function inverted exactly, in its two pieces).
double linear(float srgb) {
    const double c = unit(srgb);
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

/// A material as it is written: base colour with alpha, emission, the colours linear as glTF has
/// them; equal values share one glTF material.
struct MaterialValue {
    std::array<double, 7> values;  // red, green, blue, alpha, emissive red, green, blue
    bool operator<(const MaterialValue& other) const { return values < other.values; }
};

MaterialValue valueOf(const osg::Material* material) {
    const auto* simple = as<osg::SimpleMaterial>(material);
    // Geometry with no material at all is shown in a plain grey.
    if (!simple) return {{linear(0.8f), linear(0.8f), linear(0.8f), 1.0, 0.0, 0.0, 0.0}};
    const osg::Color3f& d = simple->getDiffuse();
    const osg::Color3f& e = simple->getEmission();
    return {{linear(d[0]), linear(d[1]), linear(d[2]), 1.0 - unit(simple->getTransparency()), linear(e[0]),
             linear(e[1]), linear(e[2])}};
}

class GltfBuilder {
public:
    GltfBuilder() {
        model.asset.version = "2.0";
        model.asset.generator = "plmxml-host";
        model.buffers.emplace_back();
    }

    tinygltf::Model model;
    GltfCounts counts;

    /// A glTF node for `node`; `placed` false when its matrix is not finite: then it gets none,
    /// and nothing below it is shown (glTF has no number for what is not finite).
    int addNode(const osg::Node& node, const NodeExtras& extras, bool& placed) {
        tinygltf::Node out;
        placed = true;
        if (const std::string* name = node.findName()) out.name = utf8(*name);
        if (const auto* transform = as<osg::Transform>(node.getCore().get())) {
            const osg::Matrix& matrix = transform->getMatrix();
            const float* values = matrix.getValues();
            placed = std::all_of(values, values + 16, [](float v) { return std::isfinite(v); });
            if (placed && !(matrix == osg::Matrix())) out.matrix.assign(values, values + 16);
        }
        tinygltf::Value::Object members;
        const auto found = extras.find(&node);
        if (found != extras.end()) {
            const EntryExtras& entry = found->second;
            members["entry"] = tinygltf::Value(int(entry.entry));
            if (!entry.name.empty()) members["name"] = tinygltf::Value(utf8(entry.name));
            if (!entry.file.empty()) members["file"] = tinygltf::Value(utf8(entry.file));
            if (!entry.userValues.empty()) {
                tinygltf::Value::Object values;
                for (const auto& [title, value] : entry.userValues) values[utf8(title)] = tinygltf::Value(utf8(value));
                members["userValues"] = tinygltf::Value(std::move(values));
            }
        }
        if (!node.getActive()) members["active"] = tinygltf::Value(false);
        if (!members.empty()) out.extras = tinygltf::Value(std::move(members));
        model.nodes.push_back(std::move(out));
        ++counts.nodes;
        return int(model.nodes.size() - 1);
    }

    /// The mesh of `geometry` drawn with `material`; -1 when it has nothing to show. Its triangles
    /// are one primitive and its line segments another, both reading the same positions; the
    /// lines go without normals, so that they are shown unlit.
    int meshFor(const osg::Geometry& geometry, const osg::Material* material) {
        const MeshKey key{&geometry.getPositions(), &geometry.getNormals(), &geometry.getIndices(),
                          &geometry.getLineIndices(), valueOf(material)};
        const auto found = meshes.find(key);
        if (found != meshes.end()) return found->second;
        int mesh = -1;
        if (isDrawable(geometry)) {
            const int positions = positionsFor(geometry.getPositions());
            const int materialIndex = materialFor(std::get<4>(key), material);
            tinygltf::Mesh out;
            if (geometry.getTriangleCount() > 0) {
                tinygltf::Primitive primitive;
                primitive.mode = TINYGLTF_MODE_TRIANGLES;
                primitive.attributes["POSITION"] = positions;
                if (geometry.getNormals().size() == geometry.getPositions().size()) {
                    const int normals = normalsFor(geometry.getNormals());
                    if (normals >= 0) primitive.attributes["NORMAL"] = normals;
                }
                primitive.indices = indicesFor(geometry.getIndices(), std::size_t(geometry.getTriangleCount()) * 3);
                primitive.material = materialIndex;
                out.primitives.push_back(std::move(primitive));
            }
            if (geometry.getLineCount() > 0) {
                tinygltf::Primitive primitive;
                primitive.mode = TINYGLTF_MODE_LINE;
                primitive.attributes["POSITION"] = positions;
                primitive.indices = indicesFor(geometry.getLineIndices(), std::size_t(geometry.getLineCount()) * 2);
                primitive.material = materialIndex;
                out.primitives.push_back(std::move(primitive));
            }
            model.meshes.push_back(std::move(out));
            mesh = int(model.meshes.size() - 1);
        }
        meshes.emplace(key, mesh);
        return mesh;
    }

    void finish() {
        // A node without any property would be written as null, which no reader takes; the
        // identity matrix, written out, keeps it an object.
        for (tinygltf::Node& node : model.nodes)
            if (node.name.empty() && node.matrix.empty() && node.children.empty() && node.mesh < 0 &&
                !node.extras.IsObject())
                node.matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        counts.meshes = model.meshes.size();
        counts.materials = model.materials.size();
        if (model.buffers.front().data.empty()) model.buffers.clear();
    }

private:
    using MeshKey = std::tuple<const void*, const void*, const void*, const void*, MaterialValue>;
    std::map<MeshKey, int> meshes;
    std::map<MaterialValue, int> materials;
    std::unordered_map<const void*, int> positionAccessors, normalAccessors;
    std::map<std::pair<const void*, std::size_t>, int> indexAccessors;

    /// The glTF material of `value`, named after the first material met with it.
    int materialFor(const MaterialValue& value, const osg::Material* material) {
        const auto found = materials.find(value);
        if (found != materials.end()) return found->second;
        tinygltf::Material out;
        if (const auto* simple = as<osg::SimpleMaterial>(material))
            if (const std::string* name = simple->getName()) out.name = utf8(*name);
        out.pbrMetallicRoughness.baseColorFactor.assign(value.values.begin(), value.values.begin() + 4);
        out.pbrMetallicRoughness.metallicFactor = 0.0;
        out.emissiveFactor.assign(value.values.begin() + 4, value.values.end());
        if (value.values[3] < 1.0) out.alphaMode = "BLEND";
        out.doubleSided = true;  // the host lights both sides of a surface
        model.materials.push_back(std::move(out));
        const int index = int(model.materials.size() - 1);
        materials.emplace(value, index);
        return index;
    }

    /// Appends `bytes` to the buffer as a view of its own, aligned to four bytes.
    int addView(const void* bytes, std::size_t size, int target) {
        std::vector<unsigned char>& data = model.buffers.front().data;
        data.resize((data.size() + 3) & ~std::size_t(3), 0);
        tinygltf::BufferView view;
        view.buffer = 0;
        view.byteOffset = data.size();
        view.byteLength = size;
        view.target = target;
        const auto* first = static_cast<const unsigned char*>(bytes);
        data.insert(data.end(), first, first + size);
        model.bufferViews.push_back(view);
        return int(model.bufferViews.size() - 1);
    }

    int addAccessor(int view, int componentType, int type, std::size_t count) {
        tinygltf::Accessor accessor;
        accessor.bufferView = view;
        accessor.componentType = componentType;
        accessor.type = type;
        accessor.count = count;
        model.accessors.push_back(std::move(accessor));
        return int(model.accessors.size() - 1);
    }

    int positionsFor(const std::vector<osg::Pnt3f>& positions) {
        const auto found = positionAccessors.find(&positions);
        if (found != positionAccessors.end()) return found->second;
        std::vector<float> packed;
        packed.reserve(positions.size() * 3);
        double low[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, high[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
        for (const osg::Pnt3f& p : positions)
            for (int i = 0; i < 3; ++i) {
                packed.push_back(p[i]);
                low[i] = std::min(low[i], double(p[i]));
                high[i] = std::max(high[i], double(p[i]));
            }
        const int view = addView(packed.data(), packed.size() * sizeof(float), arrayBuffer);
        const int accessor = addAccessor(view, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, positions.size());
        model.accessors[std::size_t(accessor)].minValues.assign(low, low + 3);
        model.accessors[std::size_t(accessor)].maxValues.assign(high, high + 3);
        positionAccessors.emplace(&positions, accessor);
        return accessor;
    }

    /// Unit normals; -1 when one of them has no direction, so the geometry goes without.
    int normalsFor(const std::vector<osg::Vec3f>& normals) {
        const auto found = normalAccessors.find(&normals);
        if (found != normalAccessors.end()) return found->second;
        std::vector<float> packed;
        packed.reserve(normals.size() * 3);
        int accessor = -1;
        bool usable = true;
        for (const osg::Vec3f& n : normals) {
            const double length = std::sqrt(double(n[0]) * n[0] + double(n[1]) * n[1] + double(n[2]) * n[2]);
            if (!(length > 1e-12) || !std::isfinite(length)) {
                usable = false;
                break;
            }
            for (int i = 0; i < 3; ++i) packed.push_back(float(n[i] / length));
        }
        if (usable) {
            const int view = addView(packed.data(), packed.size() * sizeof(float), arrayBuffer);
            accessor = addAccessor(view, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, normals.size());
        }
        normalAccessors.emplace(&normals, accessor);
        return accessor;
    }

    /// The first `count` of `indices` (triangles' or line segments').
    int indicesFor(const std::vector<osg::UInt32>& indices, std::size_t count) {
        const std::pair<const void*, std::size_t> key(&indices, count);
        const auto found = indexAccessors.find(key);
        if (found != indexAccessors.end()) return found->second;
        const int view = addView(indices.data(), count * sizeof(osg::UInt32), elementArrayBuffer);
        const int accessor = addAccessor(view, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR, count);
        indexAccessors.emplace(key, accessor);
        return accessor;
    }
};

/// Fills `builder` with the nodes shown below `root` (with `withInactive`, every node).
void buildScene(GltfBuilder& builder, const osg::NodePtr& root, const NodeExtras& extras, bool withInactive) {
    // Millimetres with Z up to metres with Y up: x stays, y := z, z := -y, all scaled by 1/1000.
    tinygltf::Node units;
    units.matrix = {0.001, 0, 0, 0, 0, 0, -0.001, 0, 0, 0.001, 0, 0, 0, 0, 0, 1};
    builder.model.nodes.push_back(units);
    tinygltf::Scene scene;
    scene.nodes.push_back(0);
    builder.model.scenes.push_back(scene);
    builder.model.defaultScene = 0;

    std::vector<int> open{0};        // the glTF node of each open scene node, the unit root first
    std::vector<bool> placed{true};  // whether each open node and those above it have finite matrices
    walkShownNodes(
        root,
        [&](const osg::Node& node, const ShownState& state, std::size_t) {
            bool finite = true;
            const int index = builder.addNode(node, extras, finite);
            builder.model.nodes[std::size_t(open.back())].children.push_back(index);
            open.push_back(index);
            placed.push_back(placed.back() && finite);
            if (!placed.back()) return;
            if (const auto* geometry = as<osg::Geometry>(node.getCore().get())) {
                const int mesh = builder.meshFor(*geometry, materialOf(*geometry, state));
                if (mesh >= 0) {
                    builder.model.nodes[std::size_t(index)].mesh = mesh;
                    builder.counts.triangles += geometry->getTriangleCount();
                    builder.counts.lines += geometry->getLineCount();
                }
            }
        },
        [&](const osg::Node&) {
            open.pop_back();
            placed.pop_back();
        },
        withInactive);
    builder.finish();
}

/// What `write` answers; false with `error` set to `failure` and the reason when the serialisation
/// refused something (then the files are dropped unwritten).
template <class Write>
bool serialised(const std::string& failure, std::string& error, Write&& write) {
    try {
        return write();
    } catch (const std::exception& e) {
        error = failure + e.what();
        return false;
    }
}

}  // namespace

bool writeGltf(const osg::NodePtr& root, const NodeExtras& extras, const std::string& path, GltfCounts& counts,
               std::string& error) {
    GltfBuilder builder;
    buildScene(builder, root, extras, false);
    const bool written = serialised("cannot write '" + path + "': ", error, [&] {
        return endsWith(path, ".glb") ? writeBinary(builder.model, path, error)
                                      : writeJsonWithData(builder.model, path, error);
    });
    if (!written) return false;
    counts = builder.counts;
    return true;
}

bool gltfBinaryWithInactive(const osg::NodePtr& root, const NodeExtras& extras, std::string& bytes,
                            GltfCounts& counts, std::string& error) {
    GltfBuilder builder;
    buildScene(builder, root, extras, true);
    std::ostringstream out;
    const bool written = serialised("cannot make the scene's glTF: ", error, [&] {
        tinygltf::TinyGLTF().WriteGltfSceneToStream(&builder.model, out, false, true);
        return true;
    });
    if (!written) return false;
    bytes = std::move(out).str();
    counts = builder.counts;
    return true;
}

}  // namespace PlmxmlHost

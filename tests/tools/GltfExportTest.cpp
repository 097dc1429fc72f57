// The glTF export read back with tinygltf: the hierarchy with the scene's names, world matrices
// equal to the scene's, triangle counts, shared meshes and accessors, deduplicated materials,
// the user values as extras, line segments as primitives of their own; and every exported file
// passed through the Khronos validator.
#include "HandMadeScene.h"
#include "RunnerProcess.h"

#include "platform/osg/Geometry.h"
#include "platform/osg/Transform.h"
#include "tools/EntryExport.h"
#include "tools/EntryListing.h"
#include "tools/view/GltfExport.h"

#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <set>

using namespace PlmxmlHost;

namespace {

// Both paths come from macros that the build must define as string literals.
const std::string viewData = std::string(PLMXML_TEST_DATA) + "/view";
const std::string examples = PLMXML_EXAMPLES;

using Matrix4 = std::array<double, 16>;  // column by column, as glTF stores it

// Element (row r, column c) lies at 4 * c + r, so the x translation is out[12]. The result applies
// b first and then a, which is why callers pass the parent's world matrix as a and the node's own
// as b.
Matrix4 multiply(const Matrix4& a, const Matrix4& b) {
    // The braces zero the matrix, which the innermost loop needs because it only adds to it.
    Matrix4 out{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) out[4 * c + r] += a[4 * k + r] * b[4 * c + k];
    return out;
}

Matrix4 identity() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

Matrix4 matrixOf(const tinygltf::Node& node) {
    // glTF lets a node leave its matrix out and then means the identity. Translation, rotation and
    // scale are not looked at here, so a node placed by those would show up as a wrong world
    // matrix in the comparison.
    if (node.matrix.empty()) return identity();
    Matrix4 m;
    std::copy(node.matrix.begin(), node.matrix.end(), m.begin());
    return m;
}

/// One shown scene node, depth first: its name, its world matrix, its triangles and geometry arrays.
struct SceneNode {
    std::string name;
    // The node's own transform is already multiplied in, if it has one.
    Matrix4 world;
    // Taken from getNChildren, so it counts inactive children too, although collect adds no entry
    // for those.
    std::size_t children = 0;
    // Not owned: it stays valid only while the scene's root is held, as Exported does. Null for a
    // node whose core is no geometry.
    const osg::Geometry* geometry = nullptr;
};

// Appends a node before its children, and the children in their order. flatten walks the glTF
// nodes in the same order, so entry i of one list can be compared with entry i of the other.
void collect(const osg::NodePtr& node, const Matrix4& above, std::vector<SceneNode>& out) {
    // An inactive node takes everything below it out of the list, since the recursion ends here.
    if (!node->getActive()) return;
    SceneNode entry;
    // A node without a name yields a null pointer, which a std::string must not be built from; it
    // is listed with an empty name.
    entry.name = osg::getName(node) ? osg::getName(node) : "";
    entry.world = above;
    // The cast gives null for any other kind of core, and the node then keeps the matrix of its
    // parent.
    if (const auto transform = osg::TransformPtr::dcast(node->getCore())) {
        Matrix4 local;
        // The sixteen values are copied without transposing, as they are taken to lie column by
        // column like those of Matrix4.
        std::copy(transform->getMatrix().getValues(), transform->getMatrix().getValues() + 16, local.begin());
        entry.world = multiply(above, local);
    }
    entry.geometry = osg::GeometryPtr::dcast(node->getCore()).get();
    entry.children = node->getNChildren();
    // The children get a matrix that lives in this call. A reference to the element in out would
    // dangle once a push_back further down moved the vector's storage.
    const Matrix4 world = entry.world;
    out.push_back(entry);
    for (osg::UInt32 i = 0; i < node->getNChildren(); ++i) collect(node->getChild(i), world, out);
}

/// The glTF nodes below `index`, depth first, with their world matrices (the unit root left out).
void flatten(const tinygltf::Model& model, int index, const Matrix4& above, std::vector<std::pair<int, Matrix4>>& out) {
    // The node at index itself is included, with its own matrix multiplied in before its children
    // are visited.
    const Matrix4 world = multiply(above, matrixOf(model.nodes[std::size_t(index)]));
    out.emplace_back(index, world);
    for (int child : model.nodes[std::size_t(index)].children) flatten(model, child, world, out);
}

// One import next to its export: the entries and scene that were read, the model tinygltf found in
// the written file, and the numbers the writer reported. Keeping root here keeps alive the
// geometries that SceneNode points to.
struct Exported {
    ListedStructure structure;
    osg::NodePtr root;
    tinygltf::Model model;
    GltfCounts counts;
};

/// Reads `path` back with tinygltf.
void readBack(const std::string& path, tinygltf::Model& model) {
    tinygltf::TinyGLTF reader;
    std::string error, warning;
    // The length is tested first because size() - 4 would wrap round for a shorter path, and
    // compare throws when its start is beyond the end.
    const bool binary = path.size() > 4 && path.compare(path.size() - 4, 4, ".glb") == 0;
    // A failed ASSERT returns from this helper only. A caller that goes on to index into the model
    // has to ask HasFatalFailure() first. Warnings from the reader are collected but not checked.
    ASSERT_TRUE(binary ? reader.LoadBinaryFromFile(&model, &error, &warning, path)
                       : reader.LoadASCIIFromFile(&model, &error, &warning, path))
        << error;
}

/// Where scripts/install-gltf-validator put the validator; "" when it is not there.
std::string validatorDir() {
    const std::string validator = PLMXML_GLTF_VALIDATOR_DIR;
    // The package's own package.json stands for the whole installation: when nothing can be read
    // from it, the validator counts as absent and the tests skip that step.
    return readFile(validator + "/node_modules/gltf-validator/package.json").empty() ? std::string() : validator;
}

/// Runs the validator on `files` (each quoted for the shell); its exit status, 0 when it finds no
/// error or warning, with what it printed in `output`.
int validate(const std::string& files, std::string& output) {
    // Each path in files brings its own leading space and quotes, as in " '/tmp/a.glb'
    // '/tmp/b.gltf'", so the list is appended as it is. Standard error is joined to standard
    // output so that the failure message shows both.
    const std::string command = std::string("node '") + PLMXML_GLTF_VALIDATE_SCRIPT + "' '" + validatorDir() + "'" +
                                files + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    // Reading goes on to the end of the output before pclose, so the child can neither block on a
    // full pipe nor lose its reader. Appending n bytes keeps any zero byte in the text.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    // pclose returns a wait status, not the bare exit code: on Linux an exit with 1 comes back as
    // 256. Only the comparison with 0 has a meaning for callers; -1 stands for a pipe that could
    // not be opened or closed.
    return ::pclose(pipe);
}

/// The values an unsigned 32-bit index accessor holds.
std::vector<std::uint32_t> indexValues(const tinygltf::Model& model, int index) {
    // at() turns a wrong index into an exception. A missing accessor or view, which tinygltf marks
    // with -1, becomes a huge std::size_t and throws as well.
    const tinygltf::Accessor& accessor = model.accessors.at(std::size_t(index));
    const tinygltf::BufferView& view = model.bufferViews.at(std::size_t(accessor.bufferView));
    const std::vector<unsigned char>& data = model.buffers.at(std::size_t(view.buffer)).data;
    std::vector<std::uint32_t> values(accessor.count);
    // An accessor's offset counts from the start of its view, and the view's from the start of the
    // buffer, so the two add up.
    const std::size_t offset = view.byteOffset + accessor.byteOffset;
    // Another component type, or a range that ends beyond the buffer, gives an empty vector. The
    // comparison in the test then fails instead of memcpy reading outside the data.
    if (accessor.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT ||
        offset + values.size() * sizeof(std::uint32_t) > data.size())
        return {};
    // memcpy needs no alignment of the source. The values are read back to back, without regard to
    // a byteStride, and in the host's byte order, which matches glTF's on a little-endian machine.
    std::memcpy(values.data(), data.data() + offset, values.size() * sizeof(std::uint32_t));
    return values;
}

/// The values a float accessor holds, component by component.
std::vector<float> floatValues(const tinygltf::Model& model, int index) {
    const tinygltf::Accessor& accessor = model.accessors.at(std::size_t(index));
    const tinygltf::BufferView& view = model.bufferViews.at(std::size_t(accessor.bufferView));
    const std::vector<unsigned char>& data = model.buffers.at(std::size_t(view.buffer)).data;
    // count is in elements, not floats: three normals of type VEC3 make 3 * 3 = 9 values.
    std::vector<float> values(accessor.count * std::size_t(tinygltf::GetNumComponentsInType(accessor.type)));
    const std::size_t offset = view.byteOffset + accessor.byteOffset;
    if (accessor.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT || offset + values.size() * sizeof(float) > data.size())
        return {};
    std::memcpy(values.data(), data.data() + offset, values.size() * sizeof(float));
    return values;
}

/// Imports `file` as the runner does, exports it with the entries' extras and reads it back.
void exportAndRead(const std::string& file, const std::string& name, Exported& out) {
    // buildLikeImport comes first because it fills the structure that entryExtras reads below.
    out.root = buildLikeImport(out.structure, file);
    ASSERT_TRUE(out.root);
    const NodeExtras extras = entryExtras(out.structure, file);
    // The ending of name decides how readBack parses the file. Tests run in parallel processes and
    // share this folder, so each test needs file names that no other test writes.
    const std::string path = std::string(PLMXML_ACTUAL_DIR) + "/" + name;
    std::string error;
    ASSERT_TRUE(writeGltf(out.root, extras, path, out.counts, error)) << error;
    readBack(path, out.model);
}

// Runs once for each container, as the binary file and the JSON with its separate data must
// describe the same scene.
TEST(GltfExport, TheSceneReadsBackNodeForNode) {
    for (const char* name : {"car.glb", "car.gltf"}) {
        SCOPED_TRACE(name);
        Exported exported;
        exportAndRead(examples + "/car/car.plmxml", name, exported);
        // The assertions in exportAndRead end only that helper, so the test has to stop itself
        // here before it indexes into an empty model.
        if (HasFatalFailure()) return;
        const tinygltf::Model& model = exported.model;

        // The unit root: millimetres with Z up to metres with Y up, holding the scene's root.
        ASSERT_EQ(model.scenes.size(), 1u);
        ASSERT_EQ(model.scenes[0].nodes, std::vector<int>{0});
        const Matrix4 units = matrixOf(model.nodes[0]);
        // Written column by column: x goes to x, y to minus z and z to y, each times 0.001. A
        // point (0, 0, 1000), one metre up in the scene, becomes (0, 1, 0).
        const Matrix4 expectedUnits{0.001, 0, 0, 0, 0, 0, -0.001, 0, 0, 0.001, 0, 0, 0, 0, 0, 1};
        EXPECT_EQ(units, expectedUnits);
        ASSERT_EQ(model.nodes[0].children.size(), 1u);

        std::vector<SceneNode> scene;
        collect(exported.root, identity(), scene);
        std::vector<std::pair<int, Matrix4>> nodes;
        // Starting at the child of the unit root with an identity keeps the conversion out of the
        // products, so both lists hold matrices in the scene's millimetres.
        flatten(model, model.nodes[0].children[0], identity(), nodes);
        // An ASSERT, because the loop below uses one index for both lists.
        ASSERT_EQ(nodes.size(), scene.size());
        EXPECT_EQ(exported.counts.nodes, scene.size());
        // The one extra node is the unit root, which counts.nodes does not include. As flatten
        // reached scene.size() nodes, none is left outside the hierarchy.
        EXPECT_EQ(model.nodes.size(), scene.size() + 1);

        std::size_t triangles = 0, sceneTriangles = 0;
        // The address of a geometry's positions serves as the key, so geometries that share their
        // arrays fall together. Each key collects the meshes its nodes refer to.
        std::map<const void*, std::set<int>> meshesByArrays;
        for (std::size_t i = 0; i < scene.size(); ++i) {
            const tinygltf::Node& node = model.nodes[std::size_t(nodes[i].first)];
            EXPECT_EQ(node.name, scene[i].name) << "node " << i;
            EXPECT_EQ(node.children.size(), scene[i].children) << "node " << i;
            // glTF forbids a node to have a matrix together with translation, rotation or scale.
            EXPECT_TRUE(node.matrix.empty() ||
                        (node.translation.empty() && node.rotation.empty() && node.scale.empty()));
            // The tolerance leaves room for rounding in the products; for the translation elements
            // it is a thousandth of a millimetre.
            for (int k = 0; k < 16; ++k)
                EXPECT_NEAR(nodes[i].second[std::size_t(k)], scene[i].world[std::size_t(k)], 1e-3) << "node " << i;
            EXPECT_EQ(node.mesh >= 0, scene[i].geometry != nullptr) << "node " << i;
            // After a mismatch reported above, going on would follow a null geometry or use -1 as
            // a mesh index.
            if (!scene[i].geometry || node.mesh < 0) continue;
            sceneTriangles += scene[i].geometry->getTriangleCount();
            const tinygltf::Primitive& primitive = model.meshes[std::size_t(node.mesh)].primitives.at(0);
            // Three indices make a triangle. The sum runs over nodes, not meshes, so a mesh placed
            // four times counts four times, as it does in the scene's own sum.
            triangles += model.accessors[std::size_t(primitive.indices)].count / 3;
            meshesByArrays[&scene[i].geometry->getPositions()].insert(node.mesh);
        }
        EXPECT_EQ(triangles, 128u);  // what the import's summary counts
        EXPECT_EQ(sceneTriangles, 128u);
        EXPECT_EQ(exported.counts.triangles, 128u);
        // Four files read; the four wheels share one file's arrays, and so one mesh.
        EXPECT_EQ(model.meshes.size(), 4u);
        // Four different arrays, each leading to a single mesh, mean that sharing in the scene
        // survives as sharing in the file.
        EXPECT_EQ(meshesByArrays.size(), 4u);
        for (const auto& [arrays, meshes] : meshesByArrays) EXPECT_EQ(meshes.size(), 1u);

        // On the node each entry stands for: its id, its part's name, the file its geometry comes
        // from and its user values by title. The instance and the part share a name; the part's
        // node is the entry's.
        std::map<std::string, const tinygltf::Value*> byName;
        std::set<int> entries;
        std::size_t withValues = 0;
        for (const tinygltf::Node& node : model.nodes) {
            // Nodes that stand for no entry carry no extras and are passed over.
            if (!node.extras.IsObject()) continue;
            ASSERT_TRUE(node.extras.Get("entry").IsInt()) << node.name;
            entries.insert(node.extras.Get("entry").Get<int>());
            // emplace keeps the first node of a name. The pointers stay valid because the model is
            // not changed after this.
            byName.emplace(node.name, &node.extras);
            withValues += node.extras.Has("userValues");
        }
        // The set drops repeated numbers, so equal sizes mean that as many different entries were
        // found as the structure has.
        EXPECT_EQ(entries.size(), exported.structure.getEntryCount());
        EXPECT_EQ(withValues, 6u);  // Car, Body and the four wheels
        // Checked before the lookups below, since operator[] would add a null pointer for a
        // missing name and the dereference would follow it.
        ASSERT_TRUE(byName.count("car.plmxml") && byName.count("Car") && byName.count("Body"));
        const tinygltf::Value& root = *byName["car.plmxml"];
        EXPECT_EQ(root.Get("entry").Get<int>(), 0);
        EXPECT_EQ(root.Get("file").Get<std::string>(), "car.plmxml");
        const tinygltf::Value& car = *byName["Car"];
        EXPECT_EQ(car.Get("entry").Get<int>(), 1);
        EXPECT_EQ(car.Get("name").Get<std::string>(), "Car");
        EXPECT_FALSE(car.Has("file"));  // an assembly shows no file of its own
        const tinygltf::Value& values = car.Get("userValues");
        EXPECT_EQ(values.Get("Model").Get<std::string>(), "Demo");
        // User values are written as text whatever they look like, so a number and a truth value
        // are read as strings too.
        EXPECT_EQ(values.Get("Doors").Get<std::string>(), "4");
        EXPECT_EQ(values.Get("Convertible").Get<std::string>(), "false");
        const tinygltf::Value& body = *byName["Body"];
        EXPECT_EQ(body.Get("entry").Get<int>(), 2);
        EXPECT_EQ(body.Get("name").Get<std::string>(), "Body");
        EXPECT_EQ(body.Get("file").Get<std::string>(), "geometry/body.wrl");  // as the document names it
        EXPECT_EQ(body.Get("userValues").Get("Paint").Get<std::string>(), "RAL 5010 \"gentian blue\"");
    }
}

TEST(GltfExport, MeshesAccessorsAndMaterials) {
    Exported exported;
    exportAndRead(viewData + "/placed.plmxml", "placed.gltf", exported);
    if (HasFatalFailure()) return;
    const tinygltf::Model& model = exported.model;
    // Two SimpleMaterials hold the same blue: one glTF material, and one mesh for both boxes.
    ASSERT_EQ(model.materials.size(), 2u);
    ASSERT_EQ(model.meshes.size(), 2u);
    std::map<std::string, int> materialByName;
    for (std::size_t i = 0; i < model.materials.size(); ++i) {
        const tinygltf::Material& material = model.materials[i];
        // A name that occurred twice would overwrite its index here; at() below throws if "Red" is
        // not among the names.
        materialByName[material.name] = int(i);
        // The factor must be written out, because glTF takes a missing one as 1, fully metallic.
        EXPECT_EQ(material.pbrMetallicRoughness.metallicFactor, 0.0);
        EXPECT_EQ(material.alphaMode, "OPAQUE");
    }
    EXPECT_EQ(model.materials[std::size_t(materialByName.at("Red"))].pbrMetallicRoughness.baseColorFactor,
              (std::vector<double>{1, 0, 0, 1}));
    // The key is the mesh's index as text, so the size of the map is the number of different
    // meshes that nodes use. Two of them means that neither mesh lies unused in the file.
    std::map<std::string, int> meshByName;
    for (const tinygltf::Node& node : model.nodes)
        if (node.mesh >= 0) meshByName[std::to_string(node.mesh)]++;
    EXPECT_EQ(meshByName.size(), 2u);
    // Both meshes read the same positions and indices: the copies of one file share them.
    const tinygltf::Primitive& first = model.meshes[0].primitives.at(0);
    const tinygltf::Primitive& second = model.meshes[1].primitives.at(0);
    // Equal accessor indices show that the data is stored once. The meshes still have to be two,
    // as in glTF the material belongs to the primitive.
    EXPECT_EQ(first.attributes.at("POSITION"), second.attributes.at("POSITION"));
    EXPECT_EQ(first.indices, second.indices);
    EXPECT_NE(first.material, second.material);
    const tinygltf::Accessor& positions = model.accessors[std::size_t(first.attributes.at("POSITION"))];
    // A box has 8 corners, and its 6 faces of 2 triangles with 3 indices each give the 36 below.
    EXPECT_EQ(positions.count, 8u);
    EXPECT_EQ(positions.minValues, (std::vector<double>{-100, -100, -100}));
    EXPECT_EQ(positions.maxValues, (std::vector<double>{100, 100, 100}));
    EXPECT_EQ(model.accessors[std::size_t(first.indices)].count, 36u);
    // JSON with the data beside it, named after the file.
    ASSERT_EQ(model.buffers.size(), 1u);
    EXPECT_EQ(model.buffers[0].uri, "placed.bin");

    Exported clear;
    exportAndRead(viewData + "/transparent.plmxml", "transparent.glb", clear);
    if (HasFatalFailure()) return;
    // Without this flag the loop would pass silently if no material were named "Glass".
    bool blended = false;
    for (const tinygltf::Material& material : clear.model.materials)
        if (material.name == "Glass") {
            blended = true;
            EXPECT_EQ(material.alphaMode, "BLEND");
            EXPECT_NEAR(material.pbrMetallicRoughness.baseColorFactor.at(3), 0.4, 1e-6);
        }
    EXPECT_TRUE(blended);
}

TEST(GltfExport, ColoursAreWrittenLinearFromTheSrgbTheHostShows) {
    // One geometry per material; the components on either side of the transfer function's bend,
    // its ends, and alpha, which stays as it is.
    osg::SimpleMaterialPtr shaded = diffuseMaterial(0.5f, 0.04f, 1.f), glowing = diffuseMaterial(0.f, 0.2f, 0.8f);
    // Changes to a field container go between beginEditCP and endEditCP, as everywhere in these
    // tests.
    osg::beginEditCP(shaded);
    // Alpha is one minus the transparency: 0.25 here becomes the 0.75 expected below.
    shaded->setTransparency(0.25f);
    osg::endEditCP(shaded);
    osg::beginEditCP(glowing);
    // 0.04045 is the bend itself, where the straight part of the curve still applies: 0.04045 /
    // 12.92 = 0.0031308.
    glowing->setEmission(osg::Color3f(0.2f, 0.04045f, 1.f));
    osg::endEditCP(glowing);
    const std::vector<osg::Pnt3f> triangle{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const osg::NodePtr root = sceneOf({makeGeometry(triangle, {0, 1, 2}, {}, shaded),
                                       makeGeometry(triangle, {0, 1, 2}, {}, glowing),
                                       makeGeometry(triangle, {0, 1, 2}, {})});
    const std::string path = std::string(PLMXML_ACTUAL_DIR) + "/colours.glb";
    GltfCounts counts;
    std::string error;
    ASSERT_TRUE(writeGltf(root, NodeExtras(), path, counts, error)) << error;
    tinygltf::Model model;
    readBack(path, model);
    if (HasFatalFailure()) return;
    ASSERT_EQ(model.materials.size(), 3u);
    struct Case {
        std::vector<double> base, emissive;
    };
    // Above the bend a component c becomes ((c + 0.055) / 1.055) ^ 2.4, so 0.5 gives 0.2140 and
    // 0.8 gives 0.6038. Below it c / 12.92 applies, so 0.04 gives 0.003096. The ends 0 and 1 stay
    // as they are.
    const Case cases[] = {
        {{0.214041144, 0.0030959752, 1, 0.75}, {0, 0, 0}},
        {{0, 0.0331047666, 0.603827339, 1}, {0.0331047666, 0.0031308050, 1}},
        {{0.603827339, 0.603827339, 0.603827339, 1}, {0, 0, 0}},  // no material: the plain grey
    };
    // The cases stand in the order of the geometries in the scene, and the materials are expected
    // in that same order.
    for (std::size_t m = 0; m < 3; ++m) {
        SCOPED_TRACE(m);
        const tinygltf::Material& material = model.materials[m];
        ASSERT_EQ(material.pbrMetallicRoughness.baseColorFactor.size(), 4u);
        ASSERT_EQ(material.emissiveFactor.size(), 3u);
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(material.pbrMetallicRoughness.baseColorFactor[i], cases[m].base[i], 1e-7);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(material.emissiveFactor[i], cases[m].emissive[i], 1e-7);
    }
}

TEST(GltfExport, TextsInAnotherEncodingBecomeUtf8) {
    Exported exported;
    exportAndRead(viewData + "/latin1.plmxml", "latin1.glb", exported);
    if (HasFatalFailure()) return;
    // These three bytes are U+FFFD, the replacement character, in UTF-8. The JSON in a glTF file
    // has to be UTF-8, so a byte that does not decode cannot be passed on as it is.
    const std::string replacement = "\xEF\xBF\xBD";
    bool named = false, valued = false;
    for (const tinygltf::Node& node : exported.model.nodes) {
        named = named || node.name == "T" + replacement + "il";
        if (node.extras.IsObject())
            valued = valued || node.extras.Get("userValues").Get("Ma" + replacement).Get<std::string>() ==
                                   "12 " + replacement + "m";
    }
    EXPECT_TRUE(named);
    EXPECT_TRUE(valued);
    ASSERT_EQ(exported.model.materials.size(), 1u);
    EXPECT_EQ(exported.model.materials[0].name, "Gr" + replacement + "n");
}

TEST(GltfExport, TheValidatorFindsNoErrorOrWarning) {
    // A missing validator skips the test instead of failing it, as it is installed separately.
    if (validatorDir().empty())
        GTEST_SKIP() << "no glTF validator in " << PLMXML_GLTF_VALIDATOR_DIR
                     << "; scripts/install-gltf-validator installs it";
    // file is the tail of the runner's command line and may begin with options; name is the stem
    // of the two files written for the case.
    struct Case {
        std::string directory, file, name;
    };
    // In the name with a space and "#", the space may not stand in a URI and "#" would start a
    // fragment, so both need escaping there.
    const Case cases[] = {
        {examples + "/car", "car.plmxml", "valid-car"},
        {examples + "/car", "--uber-materials --no-referenced-files car.plmxml", "valid-car-unloaded"},
        {viewData, "placed.plmxml", "valid-placed"},
        {viewData, "transparent.plmxml", "valid-transparent"},
        {viewData, "empty.plmxml", "valid-empty"},
        {PLMXML_TEST_DATA, "shared.plmxml", "valid-shared"},
        {PLMXML_TEST_DATA, "override.plmxml", "valid-override"},
        {viewData, "placed.plmxml", "valid placed #2"},  // its .bin named by an escaped URI
        {viewData, "latin1.plmxml", "valid-latin1"},
    };
    std::string files;
    for (const Case& c : cases)
        for (const char* suffix : {".glb", ".gltf"}) {
            const std::string path = std::string(PLMXML_ACTUAL_DIR) + "/" + c.name + suffix;
            // A file left by an earlier run could otherwise be validated in place of one that this
            // run did not write.
            std::remove(path.c_str());
            // The output path is quoted because one name holds a space, while c.file is not, so
            // that the shell splits its options.
            const RunnerResult result = runHost(c.directory, "export --gltf '" + path + "' " + c.file);
            ASSERT_EQ(result.status, 0) << c.file << "\n" << result.err;
            if (c.name == "valid-car") {
                EXPECT_EQ(result.out,
                          "exported car.plmxml: 55 nodes, 4 meshes, 4 distinct materials, 128 triangles -> " + path + "\n");
            }
            // The paths are gathered so that one run of the validator covers all the cases.
            files += " '" + path + "'";
        }
    std::string output;
    EXPECT_EQ(validate(files, output), 0) << output;
}

TEST(GltfExport, LineSegmentsAreAPrimitiveOfTheirOwnBesideTheTriangles) {
    // A triangle with its outline (and normals); two segments alone without normals, placed twice.
    const osg::SimpleMaterialPtr red = diffuseMaterial(1, 0, 0);
    // The first index list holds triangles, three to each, and the second holds line segments, two
    // to each: here 1 triangle and 3 segments.
    const osg::GeometryPtr outlined = makeGeometry({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {0, 1, 2}, {0, 1, 1, 2, 2, 0},
                                                   red);
    osg::beginEditCP(outlined);
    outlined->setNormals({osg::Vec3f(0, 0, 1), osg::Vec3f(0, 0, 1), osg::Vec3f(0, 0, 1)});
    osg::endEditCP(outlined);
    const osg::GeometryPtr polyline = makeGeometry({{0, 0, 20}, {10, 0, 20}, {10, 10, 20}}, {}, {0, 1, 1, 2}, red);
    // The copy is a geometry core of its own, so the shared mesh expected below cannot come from
    // meeting one core pointer twice.
    osg::CloneContext context(std::vector<std::string>{"Material"});
    const osg::GeometryPtr copy = osg::GeometryPtr::dcast(polyline->deepCopy(context));
    const osg::NodePtr root = sceneOf({outlined, polyline, copy});

    std::string files;
    for (const char* name : {"lines.glb", "lines.gltf"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string(PLMXML_ACTUAL_DIR) + "/" + name;
        files += " '" + path + "'";
        GltfCounts counts;
        std::string error;
        ASSERT_TRUE(writeGltf(root, NodeExtras(), path, counts, error)) << error;
        EXPECT_EQ(counts.meshes, 2u);  // the copy shares the polyline's mesh
        EXPECT_EQ(counts.triangles, 1u);
        // Segments count per placement: 3 for the outline and 2 for each of the two placed
        // polylines make 7, though only 2 meshes are stored.
        EXPECT_EQ(counts.lines, 7u);
        tinygltf::Model model;
        readBack(path, model);
        if (HasFatalFailure()) return;
        ASSERT_EQ(model.meshes.size(), 2u);
        ASSERT_EQ(model.materials.size(), 1u);

        // The triangles and the outline read the same positions; only the triangles have normals.
        const std::vector<tinygltf::Primitive>& both = model.meshes[0].primitives;
        ASSERT_EQ(both.size(), 2u);
        EXPECT_EQ(both[0].mode, TINYGLTF_MODE_TRIANGLES);
        EXPECT_EQ(both[1].mode, TINYGLTF_MODE_LINE);
        EXPECT_EQ(both[0].attributes.at("POSITION"), both[1].attributes.at("POSITION"));
        EXPECT_EQ(both[0].attributes.count("NORMAL"), 1u);
        EXPECT_EQ(both[1].attributes.count("NORMAL"), 0u);
        EXPECT_EQ(both[0].material, both[1].material);
        // The two primitives share positions but have separate index lists, each equal to the one
        // the geometry was made with.
        EXPECT_EQ(indexValues(model, both[0].indices), (std::vector<std::uint32_t>{0, 1, 2}));
        EXPECT_EQ(indexValues(model, both[1].indices), (std::vector<std::uint32_t>{0, 1, 1, 2, 2, 0}));
        EXPECT_EQ(model.bufferViews.at(std::size_t(model.accessors.at(std::size_t(both[1].indices)).bufferView)).target,
                  TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);

        const std::vector<tinygltf::Primitive>& alone = model.meshes[1].primitives;
        ASSERT_EQ(alone.size(), 1u);
        EXPECT_EQ(alone[0].mode, TINYGLTF_MODE_LINE);
        EXPECT_EQ(alone[0].attributes.size(), 1u);  // POSITION alone
        EXPECT_EQ(model.accessors.at(std::size_t(alone[0].attributes.at("POSITION"))).maxValues,
                  (std::vector<double>{10, 10, 20}));
        EXPECT_EQ(indexValues(model, alone[0].indices), (std::vector<std::uint32_t>{0, 1, 1, 2}));
    }
    // The skip stands after the loop, so all that was read back has been checked even where there
    // is no validator.
    if (validatorDir().empty()) GTEST_SKIP() << "no glTF validator; scripts/install-gltf-validator installs it";
    std::string output;
    EXPECT_EQ(validate(files, output), 0) << output;
}

TEST(GltfExport, NormalsAreWrittenOfUnitLengthOrNotAtAll) {
    // Normals as a loader may leave them: scaled, and one of them without a direction.
    const std::vector<osg::Pnt3f> corners = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const osg::GeometryPtr scaled = makeGeometry(corners, {0, 1, 2}, {});
    const osg::GeometryPtr zero = makeGeometry(corners, {0, 1, 2}, {});
    osg::beginEditCP(scaled);
    // Scaling to length 1 keeps the directions: (0, 0, 2) becomes (0, 0, 1), (3, 4, 0) with length
    // 5 becomes (0.6, 0.8, 0), and (0, -0.25, 0) becomes (0, -1, 0).
    scaled->setNormals({osg::Vec3f(0, 0, 2), osg::Vec3f(3, 4, 0), osg::Vec3f(0, -0.25f, 0)});
    osg::endEditCP(scaled);
    osg::beginEditCP(zero);
    // The zero vector cannot be scaled to length 1. One vertex cannot go without its normal, as
    // the attributes of a primitive must have equal counts, so the whole attribute is expected to
    // be absent.
    zero->setNormals({osg::Vec3f(0, 0, 1), osg::Vec3f(0, 0, 0), osg::Vec3f(0, 0, 1)});
    osg::endEditCP(zero);
    const std::string path = std::string(PLMXML_ACTUAL_DIR) + "/normals.gltf";
    GltfCounts counts;
    std::string error;
    ASSERT_TRUE(writeGltf(sceneOf({scaled, zero}), NodeExtras(), path, counts, error)) << error;
    tinygltf::Model model;
    readBack(path, model);
    if (HasFatalFailure()) return;
    ASSERT_EQ(model.meshes.size(), 2u);
    const tinygltf::Primitive& withNormals = model.meshes[0].primitives.at(0);
    ASSERT_EQ(withNormals.attributes.count("NORMAL"), 1u);
    const std::vector<float> normals = floatValues(model, withNormals.attributes.at("NORMAL"));
    const std::vector<float> expected = {0, 0, 1, 0.6f, 0.8f, 0, 0, -1, 0};
    ASSERT_EQ(normals.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(normals[i], expected[i], 1e-6f) << i;
    EXPECT_EQ(model.meshes[1].primitives.at(0).attributes.count("NORMAL"), 0u);
    if (validatorDir().empty()) GTEST_SKIP() << "no glTF validator; scripts/install-gltf-validator installs it";
    std::string output;
    EXPECT_EQ(validate(" '" + path + "'", output), 0) << output;
}

TEST(GltfExport, ATransformThatIsNotFiniteLeavesWhatItPlacesOut) {
    // A moved triangle under a matrix holding an infinity, and one beside it: only the second is shown, and
    // no number the file holds is null.
    const osg::GeometryPtr lost = makeGeometry({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}, {});
    const osg::GeometryPtr kept = makeGeometry({{0, 0, 5}, {1, 0, 5}, {0, 1, 5}}, {0, 1, 2}, {});
    const osg::NodePtr root = sceneOf({kept});
    osg::NodePtr moved = osg::Node::create(), shape = osg::Node::create();
    osg::TransformPtr transform = osg::Transform::create();
    osg::Matrix matrix;
    matrix.set(0, 3, std::numeric_limits<float>::infinity());
    osg::beginEditCP(transform);
    transform->setMatrix(matrix);
    osg::endEditCP(transform);
    osg::beginEditCP(shape);
    shape->setCore(lost);
    osg::endEditCP(shape);
    // The triangle hangs below the transform, so leaving the transform's node out has to take the
    // triangle with it.
    osg::beginEditCP(moved);
    moved->setCore(transform);
    moved->addChild(shape);
    osg::endEditCP(moved);
    osg::beginEditCP(root);
    root->addChild(moved);
    osg::endEditCP(root);

    const std::string path = std::string(PLMXML_ACTUAL_DIR) + "/not-finite.gltf";
    GltfCounts counts;
    std::string error;
    ASSERT_TRUE(writeGltf(root, NodeExtras(), path, counts, error)) << error;
    EXPECT_EQ(counts.triangles, 1u);
    // JSON has no way to write an infinity, and some writers put null in its place. The search
    // works on the .gltf file because that is text.
    EXPECT_EQ(readFile(path).find("null"), std::string::npos);
    tinygltf::Model model;
    readBack(path, model);
    EXPECT_EQ(model.meshes.size(), 1u);
    if (validatorDir().empty()) GTEST_SKIP() << "no glTF validator; scripts/install-gltf-validator installs it";
    std::string output;
    EXPECT_EQ(validate(" '" + path + "'", output), 0) << output;
}

}  // namespace

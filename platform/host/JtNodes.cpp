/*
 * Turns a read JT model into scene-graph nodes. The meshes are first moved out of the model into
 * plain arrays, then a converter walks the model from node 0 and moves each mesh's arrays into a
 * Geometry core. Taking the arrays empties the model's meshes, so the arrays must travel with that
 * model up to the conversion. When no arrays are passed, the converter copies the model's own
 * meshes instead.
 */
#include "platform/host/JtNodes.h"

#include "platform/host/znLog.h"

#include "platform/jt/JtReader.h"
#include "platform/osg/Geometry.h"
#include "platform/osg/Material.h"
#include "platform/osg/Matrix.h"
#include "platform/osg/Transform.h"

#include <vector>

namespace znHostState {
namespace {

// Regroups the flat floats in threes: vertex 2 takes floats 6, 7 and 8. Normals are counted by
// themselves, so a mesh without normals gives an empty array. Indices and lines stay empty here,
// because one caller moves them and the other must copy them.
JtMeshArrays arraysOf(const jt::Mesh& mesh) {
    JtMeshArrays arrays;
    arrays.positions.resize(mesh.vertexCount());
    arrays.normals.resize(mesh.normals.size() / 3);
    for (std::size_t v = 0; v < arrays.positions.size(); ++v)
        arrays.positions[v] = osg::Pnt3f(mesh.positions[v * 3], mesh.positions[v * 3 + 1], mesh.positions[v * 3 + 2]);
    for (std::size_t v = 0; v < arrays.normals.size(); ++v)
        arrays.normals[v] = osg::Vec3f(mesh.normals[v * 3], mesh.normals[v * 3 + 1], mesh.normals[v * 3 + 2]);
    return arrays;
}

// Keeps only a reference to the model, which must outlive the converter. `arrays` is either empty
// or holds one element per mesh in the model's order, and each element is moved out at the mesh's
// first use.
class Converter {
public:
    Converter(const jt::Model& model, std::vector<JtMeshArrays> arrays)
        : model(model), arrays(std::move(arrays)), geometries(model.meshes.size()) {}

    // Recurses once per level of the model's tree. `name` counts only for node 0, where it
    // replaces the model's own name, so the children are passed an empty one.
    osg::NodePtr node(std::uint32_t index, const std::string& name) {
        const jt::Node& source = model.nodes[index];
        osg::NodePtr made = osg::Node::create();
        const std::string& own = index == 0 ? name : source.name;
        if (!own.empty()) osg::setName(made, own);
        osg::NodePtr holder = made;
        if (source.hasMatrix) {
            setCore(made, transform(source.matrix));
            // A node carries one core. With the transform already in place, the geometry goes to
            // an unnamed child, which puts it under that transform.
            if (source.mesh >= 0) {
                holder = osg::Node::create();
                addChild(made, holder);
            }
        }
        if (source.mesh >= 0) setCore(holder, geometry(source.mesh, source.material));
        for (std::uint32_t child : source.children) addChild(made, node(child, std::string()));
        return made;
    }

private:
    static void setCore(const osg::NodePtr& node, const osg::NodeCorePtr& core) {
        osg::beginEditCP(node);
        node->setCore(core);
        osg::endEditCP(node);
    }
    static void addChild(const osg::NodePtr& parent, const osg::NodePtr& child) {
        osg::beginEditCP(parent);
        parent->addChild(child);
        osg::endEditCP(parent);
    }

    static osg::TransformPtr transform(const float* rowMajor) {
        // The file's matrices act on row vectors; the scene's on column vectors.
        osg::Matrix matrix;
        // Swapping row and column transposes the matrix: the translation in elements 12, 13 and 14
        // ends up in rows 0 to 2 of column 3.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) matrix.set(r, c, rowMajor[c * 4 + r]);
        osg::TransformPtr core = osg::Transform::create();
        osg::beginEditCP(core);
        core->setMatrix(matrix);
        osg::endEditCP(core);
        return core;
    }

    osg::MaterialPtr material(int index) {
        // One slot more than the model has materials: the last is for shapes without one. With 3
        // materials, index -1 uses slot 3, filled from a default jt::Material. Shapes with the
        // same index share one core.
        if (materials.empty()) materials.resize(model.materials.size() + 1);
        const std::size_t slot = index < 0 ? model.materials.size() : std::size_t(index);
        if (materials[slot]) return materials[slot];
        const jt::Material source = index < 0 ? jt::Material() : model.materials[slot];
        osg::SimpleMaterialPtr made = osg::SimpleMaterial::create();
        auto colour = [](const float* rgb) { return osg::Color3f(rgb[0], rgb[1], rgb[2]); };
        osg::beginEditCP(made);
        made->setAmbient(colour(source.ambient));
        made->setDiffuse(colour(source.diffuse));
        made->setSpecular(colour(source.specular));
        made->setEmission(colour(source.emission));
        made->setShininess(source.shininess);
        made->setTransparency(source.transparency);
        osg::endEditCP(made);
        materials[slot] = made;
        return made;
    }

    osg::NodeCorePtr geometry(int meshIndex, int materialIndex) {
        // The vector keeps the size set in the constructor, so this reference stays valid until
        // the slot is filled below.
        osg::GeometryPtr& first = geometries[std::size_t(meshIndex)];
        osg::GeometryPtr made;
        if (first) {
            // A copy shares the first one's arrays.
            osg::CloneContext context(std::vector<std::string>{"Material"});
            made = osg::GeometryPtr::dcast(first->deepCopy(context));
        } else {
            const jt::Mesh& mesh = model.meshes[std::size_t(meshIndex)];
            JtMeshArrays own;
            if (arrays.empty()) {
                own = arraysOf(mesh);
                own.indices.assign(mesh.indices.begin(), mesh.indices.end());
                own.lines.assign(mesh.lines.begin(), mesh.lines.end());
            }
            // Moving from this element leaves it empty, which is why later uses of the mesh copy
            // the first geometry rather than build from the arrays again.
            JtMeshArrays& taken = arrays.empty() ? own : arrays[std::size_t(meshIndex)];
            made = osg::Geometry::create();
            osg::beginEditCP(made);
            made->setPositions(std::move(taken.positions));
            made->setNormals(std::move(taken.normals));
            made->setIndices(std::move(taken.indices));
            made->setLineIndices(std::move(taken.lines));
            osg::endEditCP(made);
            first = made;
        }
        // Done for copies too, since two nodes may use one mesh with different materials.
        osg::beginEditCP(made);
        made->setMaterial(material(materialIndex));
        osg::endEditCP(made);
        return made;
    }

    const jt::Model& model;
    std::vector<JtMeshArrays> arrays;
    std::vector<osg::GeometryPtr> geometries;
    std::vector<osg::MaterialPtr> materials;
};

}  // namespace

std::vector<JtMeshArrays> takeJtMeshArrays(jt::Model& model) {
    std::vector<JtMeshArrays> arrays;
    arrays.reserve(model.meshes.size());
    for (jt::Mesh& mesh : model.meshes) {
        arrays.push_back(arraysOf(mesh));
        arrays.back().indices = std::move(mesh.indices);
        arrays.back().lines = std::move(mesh.lines);
        // Releases the positions and normals just copied, so at most one mesh at a time is held in
        // both forms. The element itself stays, which keeps the mesh indices in the nodes valid.
        mesh = jt::Mesh();
    }
    return arrays;
}

osg::NodePtr jtModelToNodes(const jt::Model& model, const std::string& rootName, std::vector<JtMeshArrays> arrays) {
    // The walk starts at node 0, so a model without nodes has to stop here.
    if (model.nodes.empty()) return osg::NodePtr();
    return Converter(model, std::move(arrays)).node(0, rootName);
}

jt::ReadOptions jtReadOptions(std::uint64_t maxBytes) {
    jt::ReadOptions options;
    options.maxMeshBytes = maxBytes;
    return options;
}

osg::NodePtr jtReadToNodes(const jt::ReadResult& result, std::vector<JtMeshArrays> arrays, const std::string& path,
                           const std::string& rootName, std::string& why) {
    if (!result.ok) {
        why = result.error;
        return osg::NodePtr();
    }
    // A note about the file itself names it as the line does already, and a NUL (a partition's
    // name may hold one) would end the line where it stands: it is written as the log writes
    // the other control characters.
    const std::string named = "'" + path + "': ";
    for (const std::string& note : result.notes) {
        // For path a.jt, the note "'a.jt': x" is logged as "x". A note without that prefix, or
        // shorter than it, is kept whole.
        const std::string text = note.compare(0, named.size(), named) == 0 ? note.substr(named.size()) : note;
        znLog::error("JT reader: '%s': %s", path.c_str(), znLog::argument(text).c_str());
    }
    return jtModelToNodes(result.model, rootName, std::move(arrays));
}

osg::NodePtr readJtFile(const std::string& path, const std::string& rootName, std::string& why,
                        std::uint64_t maxBytes) {
    jt::ReadResult result = jt::readFile(path, jtReadOptions(maxBytes));
    // Runs before the result is checked: after a refused read, jtReadToNodes returns null with
    // `why` set and the arrays are dropped unused.
    std::vector<JtMeshArrays> arrays = takeJtMeshArrays(result.model);
    return jtReadToNodes(result, std::move(arrays), path, rootName, why);
}

}  // namespace znHostState

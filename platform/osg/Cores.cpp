/*
 * Implements the node cores that carry geometry and materials, the pool that gathers those
 * materials from a subtree, and the per-suffix option store of the file handler. Setters on the
 * cores and the pool call checkEditing first, so callers bracket changes with beginEditCP and
 * endEditCP. Geometry keeps its arrays behind shared pointers to const vectors: a setter swaps in
 * a new array and leaves clones that hold the old one untouched.
 */
#include "platform/osg/Geometry.h"
#include "platform/osg/MaterialGroup.h"
#include "platform/osg/MaterialPool.h"
#include "platform/osg/SceneFileHandler.h"

#include <vector>

namespace osg {

const FieldContainerType& MaterialGroup::getClassType() {
    static const FieldContainerType type("MaterialGroup", &NodeCore::getClassType());
    return type;
}

MaterialGroupPtr MaterialGroup::create() {
    return MaterialGroupPtr(new MaterialGroup);
}

void MaterialGroup::setMaterial(const MaterialPtr& value) {
    checkEditing();
    material = value;
}

// Writes the field directly, since the new copy is in no edit bracket and setMaterial would report
// it. Going through the context lets groups that share a material share its copy too.
FieldContainerPtr MaterialGroup::deepCopy(CloneContext& context) const {
    MaterialGroupPtr copy = create();
    copy->material = context.clone(material);
    return copy;
}

const FieldContainerType& Geometry::getClassType() {
    static const FieldContainerType type("Geometry", &NodeCore::getClassType());
    return type;
}

namespace {
// The arrays of a geometry that was given none, shared by all such geometries.
template <class T>
const std::shared_ptr<const std::vector<T>>& noArray() {
    // One per element type, so indices and lines start out on the same empty vector. The pointers
    // are therefore never null, and the getters dereference them unchecked.
    static const auto none = std::make_shared<const std::vector<T>>();
    return none;
}

template <class T>
std::shared_ptr<const std::vector<T>> arrayOf(std::vector<T>&& values) {
    return values.empty() ? noArray<T>() : std::make_shared<const std::vector<T>>(std::move(values));
}
}  // namespace

Geometry::Geometry()
    : positions(noArray<Pnt3f>()), normals(noArray<Vec3f>()), indices(noArray<UInt32>()), lines(noArray<UInt32>()) {}

GeometryPtr Geometry::create() {
    return GeometryPtr(new Geometry);
}

void Geometry::setPositions(std::vector<Pnt3f> value) {
    checkEditing();
    positions = arrayOf(std::move(value));
}
void Geometry::setNormals(std::vector<Vec3f> value) {
    checkEditing();
    normals = arrayOf(std::move(value));
}
void Geometry::setIndices(std::vector<UInt32> value) {
    checkEditing();
    indices = arrayOf(std::move(value));
}
void Geometry::setLineIndices(std::vector<UInt32> value) {
    checkEditing();
    lines = arrayOf(std::move(value));
}
void Geometry::setMaterial(const MaterialPtr& value) {
    checkEditing();
    material = value;
}

FieldContainerPtr Geometry::deepCopy(CloneContext& context) const {
    GeometryPtr copy = create();
    // Only the pointers are copied; the vertex data stays shared with the original.
    copy->positions = positions;
    copy->normals = normals;
    copy->indices = indices;
    copy->lines = lines;
    copy->material = context.clone(material);
    return copy;
}

const FieldContainerType& MaterialPool::getClassType() {
    static const FieldContainerType type("MaterialPool", &NodeCore::getClassType());
    return type;
}

MaterialPoolPtr MaterialPool::create() {
    return MaterialPoolPtr(new MaterialPool);
}

// Null and already registered materials are skipped: adding A, B, A leaves A, B. The handles in
// the list keep the materials alive, so an address in the set cannot be reused by another
// material.
void MaterialPool::add(const MaterialPtr& material) {
    checkEditing();
    if (!material || known.count(material.get())) return;
    materials.push_back(material);
    try {
        known.insert(material.get());
    } catch (...) {  // a failure leaves no trace
        materials.pop_back();
        throw;
    }
}

void MaterialPool::add(const NodePtr& node) {
    checkEditing();
    const FieldContainerType& groupType = MaterialGroup::getClassType();
    const FieldContainerType& geometryType = Geometry::getClassType();
    // A core used by several nodes may turn up repeatedly; the overload for materials drops the
    // repeats, and the null of a core without a material.
    visitSubtree(node, [&](const Node& current) {
        if (const NodeCore* core = current.getCore().get()) {
            const FieldContainerType& type = core->getType();
            // The type test also accepts derived types and is what makes the static_cast valid.
            if (type.isDerivedFrom(groupType))
                add(static_cast<const MaterialGroup*>(core)->getMaterial());
            else if (type.isDerivedFrom(geometryType))
                add(static_cast<const Geometry*>(core)->getMaterial());
        }
    });
}

SceneFileHandler& SceneFileHandler::the() {
    static SceneFileHandler handler;
    return handler;
}

// Null means the suffix was never set; one set to null answers an empty string. A null suffix
// shares the entry of the empty one.
const char* SceneFileHandler::getOptions(const char* suffix) const {
    auto found = options.find(suffix ? suffix : "");
    return found == options.end() ? nullptr : found->second.c_str();
}

void SceneFileHandler::setOptions(const char* suffix, const char* value) {
    options[suffix ? suffix : ""] = value ? value : "";
}

}  // namespace osg

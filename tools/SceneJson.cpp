/*
 * Writes an imported subtree as nested JSON objects. walkNodes drives it with two callbacks: one
 * opens a node's object and its children array, the other closes both, so the nesting of the JSON
 * follows the tree. Ids come from the two numberings the caller passes in, so using the same ones
 * for several trees keeps their ids comparable. The core and material helpers write only a value,
 * and their caller must have written the key.
 */
#include "tools/SceneJson.h"

#include "platform/host/ExtReference.h"
#include "platform/host/znNodeUtils.h"
#include "platform/osg/Geometry.h"
#include "platform/osg/MaterialGroup.h"
#include "platform/osg/Transform.h"
#include "tools/view/ContainerCast.h"
#include "tools/NodeWalk.h"

#include <cstddef>

namespace PlmxmlHost {

namespace {

void writeColor(JsonWriter& json, const char* name, const osg::Color3f& color) {
    json.key(name);
    json.numbers(color.getValues(), 3);
}

// A missing material is written as null, so the key before it still has a value. A shared material
// is written in full at each use, and only its equal id shows the sharing.
void writeMaterial(JsonWriter& json, const osg::MaterialPtr& material, ObjectNumbering& materials) {
    if (!material) {
        json.null();
        return;
    }
    json.beginObject();
    json.key("type");
    json.value(material->getType().getCName());
    json.key("id");
    json.value(materials.number(material.get()));
    // The cast gives null for other kinds of material, which then carry just their type and id.
    if (const auto* simple = as<osg::SimpleMaterial>(material.get())) {
        json.key("name");
        const std::string* name = simple->getName();
        // No name set becomes null, which stays distinct from a name that is set but empty.
        if (name)
            json.value(*name);
        else
            json.null();
        writeColor(json, "ambient", simple->getAmbient());
        writeColor(json, "diffuse", simple->getDiffuse());
        writeColor(json, "specular", simple->getSpecular());
        writeColor(json, "emission", simple->getEmission());
        json.key("shininess");
        json.value(simple->getShininess());
        json.key("transparency");
        json.value(simple->getTransparency());
    }
    json.endObject();
}

void writeMatrix(JsonWriter& json, const osg::Matrix& matrix) {
    json.key("matrix");
    json.beginInlineArray();
    for (int row = 0; row < 4; ++row) {
        // Rows are written as they are indexed, with the translation in the last column: a pure
        // shift by 5 along x gives 1, 0, 0, 5 as its first row.
        const float values[4] = {matrix.get(row, 0), matrix.get(row, 1), matrix.get(row, 2), matrix.get(row, 3)};
        json.numbers(values, 4);
    }
    json.endArray();
}

void writeCore(JsonWriter& json, const osg::NodeCorePtr& core, ObjectNumbering& cores, ObjectNumbering& materials) {
    if (!core) {
        json.null();
        return;
    }
    json.beginObject();
    json.key("type");
    json.value(core->getType().getCName());
    json.key("id");
    json.value(cores.number(core.get()));
    // Component transforms are handled inside this branch, so they show the combined matrix as
    // well as the parts it is made of. The rotation is written as its four quaternion values, not
    // as an angle.
    if (const auto* transform = as<osg::Transform>(core.get())) {
        writeMatrix(json, transform->getMatrix());
        if (const auto* components = as<osg::ComponentTransform>(core.get())) {
            json.key("translation");
            json.numbers(components->getTranslation().getValues(), 3);
            json.key("rotation");
            json.numbers(components->getRotation().getValues(), 4);
            json.key("scale");
            json.numbers(components->getScale().getValues(), 3);
        }
    } else if (const auto* group = as<osg::MaterialGroup>(core.get())) {
        json.key("material");
        writeMaterial(json, group->getMaterial(), materials);
    } else if (const auto* reference = as<osg::ExtReference>(core.get())) {
        json.key("filePath");
        json.value(reference->getFilePath());
    } else if (const auto* geometry = as<osg::Geometry>(core.get())) {
        json.key("triangles");
        json.value(geometry->getTriangleCount());
        // The key is left out when there are no lines, so a reader must take its absence as zero.
        if (geometry->getLineCount() > 0) {
            json.key("lines");
            json.value(geometry->getLineCount());
        }
        json.key("vertices");
        json.value(unsigned(geometry->getPositions().size()));
        json.key("material");
        writeMaterial(json, geometry->getMaterial(), materials);
    }
    json.endObject();
}

/// Opens a node's object up to its children array; the caller closes it.
void beginNode(JsonWriter& json, const osg::NodePtr& node, ObjectNumbering& cores, ObjectNumbering& materials) {
    json.beginObject();
    json.key("name");
    json.value(osg::getName(node));
    json.key("active");
    json.value(node->getActive());
    if (const std::string* fileInfo = znNodeUtils::getFileInfo(node)) {
        json.key("fileInfo");
        json.value(*fileInfo);
    }
    json.key("core");
    writeCore(json, node->getCore(), cores, materials);
    // The children array is opened last and stays open while the descendants are written. A new
    // key for the node must therefore come before it.
    json.key("children");
    json.beginArray();
}

}  // namespace

void writeSceneJson(JsonWriter& json, const osg::NodePtr& root, ObjectNumbering& cores, ObjectNumbering& materials) {
    if (!root) {
        json.null();
        return;
    }
    walkNodes(
        root, [&](const osg::NodePtr& node, std::size_t) { beginNode(json, node, cores, materials); },
        [&](const osg::NodePtr&) {
            // Closes in the reverse order of beginNode: the array first, then the object. A leaf
            // gets both callbacks with nothing between them and so shows an empty array.
            json.endArray();
            json.endObject();
        });
}

}  // namespace PlmxmlHost

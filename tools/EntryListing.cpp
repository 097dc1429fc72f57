/*
 * Loads a PLM XML structure the way an import does and writes its entries as text or as a JSON
 * array. buildLikeImport has to run first: it loads the document, builds the scene and loads the
 * entries, and the listing functions then read them by id. Both listings turn the child lists into
 * a parent table once, then go through the ids in ascending order. They differ in the transform
 * they show: JSON takes the components of the entry's own node, text multiplies the matrices found
 * between that node and the parent entry's node.
 */
#include "tools/EntryListing.h"

#include "platform/host/znImportOptions.h"
#include "platform/host/znLog.h"
#include "platform/host/znNodeUtils.h"
#include "platform/osg/Transform.h"
#include "tools/JsonWriter.h"
#include "tools/view/ContainerCast.h"
#include "visualization/UserDataText.h"
#include "xml/cad/CADDocument.h"
#include "xml/cad/CADOccurrence.h"
#include "xml/cad/CADRevision.h"
#include "xml/cad/CADUserData.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace PlmxmlHost {

namespace {

constexpr unsigned int noParent = ListedStructure::noParent;

// An empty list becomes null rather than an empty array, so a reader can tell missing components
// from given ones.
void writeList(JsonWriter& json, const char* key, const std::vector<float>& values) {
    json.key(key);
    if (values.empty())
        json.null();
    else
        json.numbers(values.data(), values.size());
}

void printJson(std::ostream& out, ListedStructure& structure) {
    // Taken once before the loop: getParentIds goes through the child lists of all entries, so
    // asking per entry would make the listing quadratic.
    const std::vector<unsigned int> parents = structure.getParentIds();
    JsonWriter json(out);
    json.beginArray();
    for (unsigned int id = 0; id < structure.getEntryCount(); ++id) {
        json.beginObject();
        json.key("id");
        json.value(id);
        json.key("parent");
        // noParent is the largest unsigned value and would otherwise appear as an ordinary, very
        // large id.
        if (parents[id] == noParent)
            json.null();
        else
            json.value(parents[id]);
        json.key("name");
        json.value(structure.getName(id));
        json.key("loadState");
        json.value(Kelo::Visualization::loadStateName(structure.getLoadState(id)));
        json.key("active");
        json.value(structure.isActive(id));
        json.key("marked");
        json.value(structure.isMarked(id));
        json.key("childIds");
        json.beginInlineArray();
        for (unsigned int i = 0, n = structure.getChildCount(id); i < n; ++i) json.value(structure.getChildId(id, i));
        json.endArray();
        writeList(json, "translation", structure.getTranslation(id));
        writeList(json, "rotation", structure.getRotation(id));
        writeList(json, "scale", structure.getScale(id));
        json.key("userData");
        json.value(structure.getUserDataText(id));
        json.endObject();
    }
    json.endArray();
}

// Starts with two blanks and writes no line break, so that several lists can follow each other on
// the line of one entry.
void printList(std::ostream& out, const char* label, const std::vector<float>& values) {
    if (values.empty()) return;
    out << "  " << label << " (";
    for (std::size_t i = 0; i < values.size(); ++i) out << (i ? ", " : "") << JsonWriter::formatNumber(values[i]);
    out << ')';
}

/// Where `node` sits within `parentNode`: the product of the transform matrices from the node
/// below `parentNode` down to `node`, its own included; from the root when `parentNode` is null
/// or not above it.
osg::Matrix placementWithin(const osg::Node& node, const osg::Node* parentNode) {
    osg::Matrix placement;
    // Climbs from the node itself and stops before parentNode, whose own matrix must stay out. If
    // parentNode is never met, the climb ends above the root.
    for (const osg::Node* n = &node; n && n != parentNode; n = n->getParent().get())
        if (const auto* transform = as<osg::Transform>(n->getCore().get())) {
            osg::Matrix above = transform->getMatrix();
            // The climb meets the innermost matrix first, so each further one goes to the left of
            // the product so far: with B below A, the first round gives B and the second A times
            // B. The other order would misplace the node as soon as a rotation and a translation
            // meet.
            above.mult(placement);
            placement = above;
        }
    return placement;
}

/// Whether `a` and `b` agree to a few units in the last place of float, relative to their largest element.
bool closeTo(const osg::Matrix& a, const osg::Matrix& b) {
    // Starting at 1 keeps the tolerance from shrinking below 1e-5 for small matrices. With a
    // translation of 2000 as the largest element, it grows to 0.02, for all sixteen elements
    // alike.
    float largest = 1.f;
    for (int i = 0; i < 16; ++i)
        largest = std::max({largest, std::fabs(a.getValues()[i]), std::fabs(b.getValues()[i])});
    return a.equals(b, 1e-5f * largest);
}

/// The placement as a translation, a rotation (axis and angle in radians, as the entry operations
/// give it) and a scale, when those three make it; else (a shear) its matrix, row by row.
void printPlacement(std::ostream& out, const osg::Matrix& placement) {
    osg::Vec3f translation, scale;
    osg::Quaternion rotation, scaleOrientation;
    osg::Matrix rebuilt;  // the identity, unless the placement splits into components
    // The scale orientation is split off but not put back. A placement that scales along tilted
    // axes therefore does not rebuild to itself and is written as a matrix below, since the three
    // printed components could not express it.
    if (placement.getTransform(translation, rotation, scale, scaleOrientation))
        rebuilt.setTransform(translation, rotation, scale, osg::Quaternion());
    if (!closeTo(rebuilt, placement)) {
        // The host's transform conversion leaves the rounding of a float behind where there was
        // a zero: written as the zero it stands for.
        float largest = 1.f;
        // The cutoff for zero follows the largest element: with 500 as the largest, values up to
        // 0.0005 in size are written as 0.
        for (int i = 0; i < 16; ++i) largest = std::max(largest, std::fabs(placement.getValues()[i]));
        std::vector<float> rows;
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column) {
                const float value = placement.get(row, column);
                rows.push_back(std::fabs(value) <= 1e-6f * largest ? 0.f : value);
            }
        printList(out, "matrix", rows);
        return;
    }
    // The length of the quaternion's vector part, which is the sine of half the angle for a unit
    // quaternion; dividing by it gives a unit axis.
    const float length = std::sqrt(rotation.x() * rotation.x() + rotation.y() * rotation.y() +
                                   rotation.z() * rotation.z());
    // Stands for no rotation: with a length near zero there is no axis to divide out, so the z
    // axis with angle 0 is written. A quarter turn about z has z and w of about 0.7071, which
    // gives the axis (0, 0, 1) and twice acos(0.7071), about 1.5708. The clamp keeps a w that
    // rounding pushed past 1 from turning the angle into NaN.
    std::vector<float> axisAngle{0.f, 0.f, 1.f, 0.f};
    if (length > 1e-6f)
        axisAngle = {rotation.x() / length, rotation.y() / length, rotation.z() / length,
                     2.f * std::acos(std::clamp(rotation.w(), -1.f, 1.f))};
    printList(out, "translation", {translation[0], translation[1], translation[2]});
    printList(out, "rotation (axis, angle)", axisAngle);
    printList(out, "scale", {scale[0], scale[1], scale[2]});
}

void printText(std::ostream& out, ListedStructure& structure) {
    const std::vector<unsigned int> parents = structure.getParentIds();
    for (unsigned int id = 0; id < structure.getEntryCount(); ++id) {
        // The name is quoted so that blanks and line breaks in it cannot break up the single line
        // that an entry gets.
        out << id << "  " << JsonWriter::quote(structure.getName(id)) << "  "
            << Kelo::Visualization::loadStateName(structure.getLoadState(id)) << "  parent ";
        if (parents[id] == noParent)
            out << '-';
        else
            out << parents[id];
        out << "  children [";
        for (unsigned int i = 0, n = structure.getChildCount(id); i < n; ++i)
            out << (i ? ", " : "") << structure.getChildId(id, i);
        out << ']' << (structure.isActive(id) ? "  active" : "  inactive")
            << (structure.isMarked(id) ? "  marked" : "");
        // The entry operations answer for the entry's own node, which is the identity for every
        // part: what places the part is the instance's transform above it.
        if (const osg::NodePtr& node = structure.getNode(id))
            printPlacement(out, placementWithin(*node, parents[id] == noParent
                                                           ? nullptr
                                                           : structure.getNode(parents[id]).get()));
        const std::string userData = structure.getEscapedUserDataText(id);
        if (!userData.empty()) out << "  user data " << userData;
        out << '\n';
    }
}

}  // namespace

// Inverts the child lists: if entry 0 has the children 1 and 2, the result is noParent, 0, 0. An
// entry that no list mentions keeps noParent, and one mentioned by several gets the highest of
// their ids, as later writes replace earlier ones.
std::vector<unsigned int> ListedStructure::getParentIds() {
    std::vector<unsigned int> parents(getEntryCount(), noParent);
    for (unsigned int id = 0; id < getEntryCount(); ++id)
        for (unsigned int i = 0, n = getChildCount(id); i < n; ++i) {
            // A child id at or past the entry count is skipped, as it would write outside the
            // vector.
            const unsigned int child = getChildId(id, i);
            if (child < parents.size()) parents[child] = id;
        }
    return parents;
}

// Reads the element's own user data and nothing from an occurrence's revision, unlike
// getEscapedUserDataText. Null values are left out, so the result may be shorter than the
// document's list.
std::vector<std::pair<std::string, std::string>> ListedStructure::getUserValues(unsigned int id) const {
    checkId(id);
    std::vector<std::pair<std::string, std::string>> values;
    const Kelo::XML::CAD::CADBase* element = entries[id]->getElement();
    const Kelo::XML::CAD::CADUserData* userData = element ? element->getUserData() : nullptr;
    if (!userData) return values;
    for (const Kelo::XML::CAD::CADUserValue* value : userData->getValues())
        if (value) values.emplace_back(value->getName(), value->getValue());
    return values;
}

std::string ListedStructure::getEscapedUserDataText(unsigned int id) const {
    checkId(id);
    const Kelo::XML::CAD::CADBase* element = entries[id]->getElement();
    if (!element) return std::string();
    const Kelo::XML::CAD::CADUserData* own = element->getUserData();
    const Kelo::XML::CAD::CADUserData* revision = nullptr;
    // An occurrence's entry also tells what the revision it shows says, as its user data text does.
    if (const auto* occurrence = dynamic_cast<const Kelo::XML::CAD::CADOccurrence*>(element)) {
        // Either the document or the revision may be missing; then the element's own values stand
        // alone.
        const Kelo::XML::CAD::CADDocument* document = occurrence->getDocument();
        const Kelo::XML::CAD::CADRevision* shown =
            document ? document->findRevision(occurrence->getInstancedRef()) : nullptr;
        revision = shown ? shown->getUserData() : nullptr;
    }
    // Only the absence of both user data elements gives an empty text. User data without values
    // still gives the enclosing UserData tags.
    if (!own && !revision) return std::string();
    std::string text = "<UserData>";
    for (const Kelo::XML::CAD::CADUserData* userData : {own, revision}) {
        if (!userData) continue;
        for (const Kelo::XML::CAD::CADUserValue* value : userData->getValues()) {
            if (!value) continue;
            text += "<UserValue type=\"";
            text += Kelo::Visualization::userValueTypeWord(value->getType());
            // The quote function adds the quotation marks around title and value itself, while
            // those around the type word come from the literals here.
            text += "\" title=" + JsonWriter::quote(value->getName()) + " value=" + JsonWriter::quote(value->getValue()) +
                    "></UserValue>";
        }
    }
    return text + "</UserData>";
}

osg::NodePtr buildLikeImport(ListedStructure& structure, const std::string& path) {
    {
        // The options object lives for this block only; the structure has taken over the setting
        // before load starts.
        znImportOptions options("PLMXML", false, true);
        structure.setImportReferencedFiles(options.getImportReferencedFiles());
    }
    if (!structure.load(path)) {
        znLog::error("Couldn't open '%s'!", path.c_str());
        znLog::error("'%s': %s", path.c_str(), Kelo::XML::CAD::describeLoadError(structure.getLoadError()).c_str());
        return osg::NodePtr();
    }
    // A null root is handed back without a log line, unlike a failed load.
    osg::NodePtr root = structure.build();
    if (!root) return root;
    // The count is taken before the loop, so it covers the entries that exist after build; should
    // loading add more, they would not be visited.
    const unsigned int count = structure.getEntryCount();
    for (unsigned int id = 0; id < count; ++id) structure.loadEntry(id);
    // Has to come after the loads, so that the walk also reaches nodes that loading placed below
    // the root.
    osg::visitSubtree(root, [](osg::Node& node) { znNodeUtils::convertTransformToTransform3D(osg::NodePtr(&node)); });
    return root;
}

void printEntries(std::ostream& out, ListedStructure& structure, bool json) {
    if (json)
        printJson(out, structure);
    else
        printText(out, structure);
}

}  // namespace PlmxmlHost

#include "tools/EntryListing.h"

#include "platform/host/znImportOptions.h"
#include "platform/host/znLog.h"
#include "platform/host/znNodeUtils.h"
#include "tools/JsonWriter.h"
#include "xml/cad/CADUserData.h"

#include <vector>

namespace PlmxmlHost {

namespace {

constexpr unsigned int noParent = ListedStructure::noParent;

void writeList(JsonWriter& json, const char* key, const std::vector<float>& values) {
    json.key(key);
    if (values.empty())
        json.null();
    else
        json.numbers(values.data(), values.size());
}

void printJson(std::ostream& out, ListedStructure& structure) {
    const std::vector<unsigned int> parents = structure.getParentIds();
    JsonWriter json(out);
    json.beginArray();
    for (unsigned int id = 0; id < structure.getEntryCount(); ++id) {
        json.beginObject();
        json.key("id");
        json.value(id);
        json.key("parent");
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

void printList(std::ostream& out, const char* label, const std::vector<float>& values) {
    if (values.empty()) return;
    out << "  " << label << " (";
    for (std::size_t i = 0; i < values.size(); ++i) out << (i ? ", " : "") << JsonWriter::formatNumber(values[i]);
    out << ')';
}

void printText(std::ostream& out, ListedStructure& structure) {
    const std::vector<unsigned int> parents = structure.getParentIds();
    for (unsigned int id = 0; id < structure.getEntryCount(); ++id) {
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
        printList(out, "translation", structure.getTranslation(id));
        printList(out, "rotation (axis, angle)", structure.getRotation(id));
        printList(out, "scale", structure.getScale(id));
        const std::string userData = structure.getUserDataText(id);
        if (!userData.empty()) out << "  user data " << userData;
        out << '\n';
    }
}

}  // namespace

std::vector<unsigned int> ListedStructure::getParentIds() {
    std::vector<unsigned int> parents(getEntryCount(), noParent);
    for (unsigned int id = 0; id < getEntryCount(); ++id)
        for (unsigned int i = 0, n = getChildCount(id); i < n; ++i) {
            const unsigned int child = getChildId(id, i);
            if (child < parents.size()) parents[child] = id;
        }
    return parents;
}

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

osg::NodePtr buildLikeImport(ListedStructure& structure, const std::string& path) {
    {
        znImportOptions options("PLMXML", false, true);
        structure.setImportReferencedFiles(options.getImportReferencedFiles());
    }
    if (!structure.load(path)) {
        znLog::error("Couldn't open '%s'!", path.c_str());
        znLog::error("'%s': %s", path.c_str(), Kelo::XML::CAD::describeLoadError(structure.getLoadError()).c_str());
        return osg::NodePtr();
    }
    osg::NodePtr root = structure.build();
    if (!root) return root;
    const unsigned int count = structure.getEntryCount();
    for (unsigned int id = 0; id < count; ++id) structure.loadEntry(id);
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

/*
 * Collects facts about input files, such as element counts, geometry files, bounding box and
 * triangles, and reports them as text or JSON. runInfo has each input built, and factsOf fills one
 * FileFacts from the result: the document's elements give the structure counts, the scene below
 * the root gives the rest. The writers use nothing but that record, so they don't need the scene
 * any more. Text goes out after each input, whereas JSON is gathered and written as one object at
 * the end. An input without a scene root is reported with the reason instead of the counts.
 */
#include "tools/FileInfo.h"

#include "platform/host/ExtReference.h"
#include "platform/host/znFile.h"
#include "tools/InputFiles.h"
#include "tools/InputRun.h"
#include "tools/JsonWriter.h"
#include "tools/SceneText.h"
#include "tools/view/DrawList.h"
#include "xml/cad/CADBase.h"
#include "xml/cad/CADDocument.h"
#include "xml/cad/CADInstance.h"
#include "xml/cad/CADOccurrence.h"
#include "xml/cad/CADPart.h"
#include "xml/cad/CADProductDef.h"
#include "xml/cad/CADRepresentation.h"
#include "xml/cad/CADRootElement.h"

#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <unordered_set>

namespace PlmxmlHost {

namespace {

using namespace Kelo::XML::CAD;

// A dot counts only after the last slash: "parts/bolt.jt" gives "JT", while "rel.2/bolt" gives
// "(none)". A name that ends in a dot gives an empty string. describeGeometry compares the result
// with "JT", so the upper case matters.
std::string upperExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "(none)";
    std::string extension = path.substr(dot + 1);
    // The cast is needed because toupper is undefined for negative values, which a signed char
    // holds for bytes beyond ASCII.
    for (char& c : extension) c = char(std::toupper(static_cast<unsigned char>(c)));
    return extension;
}

/// Counts the document's instances, parts, occurrences and representations (compound ones
/// included), below every product definition and the root, without recursion.
void countElements(const CADDocument& document, FileFacts& facts) {
    // The elements still to be looked at. Taking from the back visits them out of document order,
    // which doesn't matter for counting, and null pointers may go in because they are dropped when
    // taken out.
    std::vector<const CADBase*> open;
    for (unsigned int i = 0; i < document.getNumProductDefs(); ++i) open.push_back(document.getProductDef(i));
    open.push_back(document.getRootElement());
    while (!open.empty()) {
        const CADBase* element = open.back();
        open.pop_back();
        if (!element) continue;
        // An element raises one counter at most, that of the first type that fits. Elements of
        // other types are not counted, but their children are still followed.
        if (dynamic_cast<const CADInstance*>(element))
            ++facts.instances;
        else if (dynamic_cast<const CADPart*>(element))
            ++facts.parts;
        else if (dynamic_cast<const CADOccurrence*>(element))
            ++facts.occurrences;
        else if (dynamic_cast<const CADRepresentation*>(element))
            ++facts.representations;
        open.insert(open.end(), element->getChildren().begin(), element->getChildren().end());
    }
}

// The document is reached through the first entry that has an element; if none has one, the
// element counts are left alone. A single entry that stands for an occurrence is enough to name
// the product view as the source.
void describeStructure(const ListedStructure& structure, FileFacts& facts) {
    facts.entries = structure.getEntryCount();
    const CADDocument* document = nullptr;
    bool fromView = false;
    for (unsigned int id = 0; id < structure.getEntryCount(); ++id) {
        const CADBase* element = structure.getElement(id);
        if (!element) continue;
        if (!document) document = element->getDocument();
        fromView = fromView || dynamic_cast<const CADOccurrence*>(element);
    }
    if (document) countElements(*document, facts);
    facts.source = fromView ? "product view" : "instance graph";
}

void describeGeometry(const BuiltInput& input, FileFacts& facts) {
    std::map<std::string, bool> files;  // path, and whether something was read from it
    osg::visitSubtree(input.root, [&](const osg::Node& node) {
        const osg::ExtReferencePtr reference = osg::ExtReferencePtr::dcast(node.getCore());
        if (!reference) return;
        ++facts.geometryPlacements;
        // Indexing adds the path with false at its first placement. A file counts as read once one
        // of its placements has children: three placements of one path, one of them filled, give
        // three placements and one file that was read.
        bool& read = files[reference->getFilePath()];
        read = read || node.getNChildren() > 0;
    });
    facts.geometryFiles = files.size();
    for (const auto& [path, read] : files) {
        const std::string format = upperExtension(path);
        ++facts.formats[format];
        // Without referenced files the formats are still counted from the names, but the disk is
        // not asked, so nothing is reported as missing or refused.
        if (!facts.referencedFilesRead) continue;
        // Each distinct path ends up in exactly one group, so read, refused and missing add up to
        // geometryFiles. Refused means that the file exists but no placement of it received
        // children.
        if (read)
            ++facts.geometryFilesRead;
        else if (znFile::exists(path, true, true))
            facts.refusedFiles.push_back(path);
        else
            facts.missingFiles.push_back(path);
        // Refused files are included here, so their version can help explain why they were not
        // read. Only missing ones are left out.
        if (format == "JT" && znFile::exists(path, true, true)) {
            const std::string version = jtVersionOf(path);
            ++facts.jtVersions[version.empty() ? "unknown" : version];
        }
    }

    const DrawList list = collectDrawList(input.root);
    // The corners are copied below even when the box is empty, so boxMin and boxMax may be used
    // only where hasBox is true.
    facts.hasBox = !list.bounds.empty;
    for (int i = 0; i < 3; ++i) {
        // To a thousandth of a millimetre, past which single-precision placements only add noise.
        facts.boxMin[i] = float(std::round(list.bounds.min[i] * 1000) / 1000);
        // For example, 12.3456 becomes 12346 after scaling and rounding, and then 12.346.
        facts.boxMax[i] = float(std::round(list.bounds.max[i] * 1000) / 1000);
    }
    facts.trianglesPlaced = list.triangles;
    // Draw items that share an index array are recognised by its address. Ten items on one array
    // of 200 triangles add 200 to the distinct count, not 2000.
    std::unordered_set<const void*> arrays;
    for (const DrawItem& item : list.items)
        if (arrays.insert(&item.geometry->getIndices()).second) facts.trianglesDistinct += item.geometry->getTriangleCount();

    SceneStats stats;
    collectSceneStats(input.root, stats);
    facts.nodes = stats.nodes;
    facts.materialObjects = stats.materials.size();
    facts.materialValues = stats.materialValues.size();
}

// The facts set before the early return are the ones that also hold for a failed input. Everything
// after it needs the scene root.
FileFacts factsOf(BuiltInput& input, const ListedStructure& structure, bool referencedFiles) {
    FileFacts facts;
    facts.file = input.file;
    facts.imported = bool(input.root);
    facts.whyNot = input.whyNot;
    facts.warnings = input.log.warnings;
    const InputKind kind = inputKindOf(input.file);
    facts.kind = kind == InputKind::Jt ? "JT" : kind == InputKind::Vrml ? "VRML" : "PLM XML";
    if (!facts.imported) return facts;
    facts.referencedFilesRead = referencedFiles;
    if (kind == InputKind::Jt || kind == InputKind::Vrml) {
        // printText compares the source with this exact text to choose its wording, so both places
        // must change together. The schema version and the element counts are not filled in for
        // such a file.
        facts.source = "geometry file";
        facts.entries = structure.getEntryCount();
    } else {
        facts.schemaVersion = schemaVersionOf(input.file);
        describeStructure(structure, facts);
    }
    describeGeometry(input, facts);
    return facts;
}

// Expects at least three floats behind the pointer.
std::string triple(const float* v) {
    return "(" + JsonWriter::formatNumber(v[0]) + ", " + JsonWriter::formatNumber(v[1]) + ", " +
           JsonWriter::formatNumber(v[2]) + ")";
}

/// "1 part", "2 parts".
std::string counted(std::size_t count, const char* one, const char* many = nullptr) {
    // Zero takes the plural, as in "0 parts". Without its own plural a word just gets an "s", so
    // "entry" has to bring "entries".
    return std::to_string(count) + ' ' + (count == 1 ? one : many ? many : std::string(one) + 's');
}

// Nothing is printed for an empty map, not even the label. The names come out sorted, as the map
// keeps them.
void printCounts(std::ostream& out, const char* label, const std::map<std::string, std::size_t>& counts) {
    if (counts.empty()) return;
    out << "  " << label << ':';
    for (const auto& [name, count] : counts) out << ' ' << name << ' ' << count;
    out << '\n';
}

void printText(std::ostream& out, const FileFacts& f) {
    out << "== " << f.file << '\n';
    if (!f.imported) {
        out << "not imported: " << f.whyNot << '\n';
        return;
    }
    out << "file: " << f.kind;
    if (!f.schemaVersion.empty()) out << ", schema version " << f.schemaVersion;
    if (f.source == "geometry file")
        out << ", taken alone as the one representation of one part\n";
    else
        out << "; the structure follows its " << f.source << '\n';
    // Left out for a file taken alone, because factsOf counts no document elements for it.
    if (f.source != "geometry file")
        out << "document: " << counted(f.instances, "instance") << ", " << counted(f.parts, "part") << ", "
            << counted(f.occurrences, "occurrence") << ", " << counted(f.representations, "representation") << '\n';
    out << "scene: " << counted(f.nodes, "node") << ", " << counted(f.entries, "entry", "entries") << ", "
        << counted(f.geometryPlacements, "geometry placement") << '\n';
    out << "geometry files: " << f.geometryFiles << " distinct";
    // Distinguishes files that were not found from files that were not looked for; without the
    // lookup, the zero counts would read like a result.
    if (f.referencedFilesRead)
        out << ", " << f.geometryFilesRead << " read, " << f.missingFiles.size() << " missing, "
            << f.refusedFiles.size() << " refused\n";
    else
        out << ", none read (--no-referenced-files)\n";
    printCounts(out, "by format", f.formats);
    printCounts(out, "JT versions", f.jtVersions);
    // Both lists are in path order, since describeGeometry fills them from a sorted map. Quoting
    // keeps an odd path on one line.
    for (const std::string& path : f.missingFiles) out << "  missing: " << JsonWriter::quote(path) << '\n';
    for (const std::string& path : f.refusedFiles) out << "  refused: " << JsonWriter::quote(path) << '\n';
    out << "units: millimetres (PLM XML transforms in metres, times 1000; geometry read in millimetres)\n";
    if (f.hasBox) {
        // Taken from the rounded corners, so that the size agrees with the minimum and maximum
        // printed beside it.
        const float size[3] = {f.boxMax[0] - f.boxMin[0], f.boxMax[1] - f.boxMin[1], f.boxMax[2] - f.boxMin[2]};
        out << "bounding box (mm): min " << triple(f.boxMin) << ", max " << triple(f.boxMax) << ", size "
            << triple(size) << '\n';
    } else {
        out << "bounding box (mm): none, no geometry shown\n";
    }
    out << "triangles: " << f.trianglesPlaced << " placed, " << f.trianglesDistinct << " distinct\n";
    out << "materials: " << counted(f.materialObjects, "object") << ", " << f.materialValues << " distinct\n";
    out << "warnings: " << f.warnings << '\n';
}

// Unlike the text form, this writes an empty object for an empty map, so the key is present for
// every imported file.
void writeCounts(JsonWriter& json, const char* key, const std::map<std::string, std::size_t>& counts) {
    json.key(key);
    json.beginObject();
    for (const auto& [name, count] : counts) {
        json.key(name);
        // The fixed-width type selects the same overload whatever type size_t is on the platform.
        json.value(std::uint64_t(count));
    }
    json.endObject();
}

void writeCount(JsonWriter& json, const char* key, std::size_t count) {
    json.key(key);
    json.value(std::uint64_t(count));
}

void writeJson(JsonWriter& json, const FileFacts& f) {
    json.beginObject();
    json.key("file");
    json.value(f.file);
    json.key("imported");
    json.value(f.imported);
    // A failed input has just the keys file, imported and error, so a reader must check imported
    // before using any other key.
    if (!f.imported) {
        json.key("error");
        json.value(f.whyNot);
        json.endObject();
        return;
    }
    json.key("kind");
    json.value(f.kind);
    json.key("schemaVersion");
    // An empty version is passed as a null pointer and not as empty text, which keeps an unknown
    // version apart from a given one.
    json.value(f.schemaVersion.empty() ? nullptr : f.schemaVersion.c_str());
    json.key("source");
    json.value(f.source);
    json.key("document");
    // Written for JT and VRML files too, although nothing was counted for them; the source key
    // tells a reader which case it is.
    json.beginObject();
    writeCount(json, "instances", f.instances);
    writeCount(json, "parts", f.parts);
    writeCount(json, "occurrences", f.occurrences);
    writeCount(json, "representations", f.representations);
    json.endObject();
    writeCount(json, "nodes", f.nodes);
    writeCount(json, "entries", f.entries);
    writeCount(json, "geometryPlacements", f.geometryPlacements);
    json.key("geometryFiles");
    json.beginObject();
    writeCount(json, "distinct", f.geometryFiles);
    // False means that the counts and lists after this key say nothing about the files on disk.
    json.key("lookedUp");
    json.value(f.referencedFilesRead);
    writeCount(json, "read", f.geometryFilesRead);
    // The pairs hold pointers to the lists, so no paths are copied. Both keys are written even
    // when their list is empty.
    for (const auto& [key, paths] : {std::pair<const char*, const std::vector<std::string>*>{"missing", &f.missingFiles},
                                     {"refused", &f.refusedFiles}}) {
        json.key(key);
        json.beginArray();
        for (const std::string& path : *paths) json.value(path);
        json.endArray();
    }
    writeCounts(json, "byFormat", f.formats);
    writeCounts(json, "jtVersions", f.jtVersions);
    json.endObject();
    json.key("units");
    json.value("millimetres");
    json.key("boundingBox");
    if (f.hasBox) {
        json.beginObject();
        json.key("min");
        json.numbers(f.boxMin, 3);
        json.key("max");
        json.numbers(f.boxMax, 3);
        json.endObject();
    } else {
        json.null();
    }
    json.key("triangles");
    json.beginObject();
    writeCount(json, "placed", f.trianglesPlaced);
    writeCount(json, "distinct", f.trianglesDistinct);
    json.endObject();
    json.key("materials");
    json.beginObject();
    writeCount(json, "objects", f.materialObjects);
    writeCount(json, "distinct", f.materialValues);
    json.endObject();
    writeCount(json, "warnings", f.warnings);
    json.endObject();
}

}  // namespace

// The JSON form is a single object whose files array has one element per input, in the order
// given, and stays valid with no inputs at all.
void printFacts(std::ostream& out, const std::vector<FileFacts>& facts, bool json) {
    if (!json) {
        for (const FileFacts& f : facts) printText(out, f);
        return;
    }
    JsonWriter writer(out);
    writer.beginObject();
    writer.key("files");
    writer.beginArray();
    for (const FileFacts& f : facts) writeJson(writer, f);
    writer.endArray();
    writer.endObject();
}

int runInfo(const RunnerOptions& options, std::ostream& out) {
    const bool json = options.output == RunnerOptions::Output::Json;
    std::vector<FileFacts> all;
    // The callback runs once per built input, and its answer tells forEachBuiltInput whether that
    // input gave a scene. The exit status comes from there and not from the facts.
    const int status = forEachBuiltInput(options, expandInputs(options.files), out,
                                         [&](BuiltInput& input, ListedStructure& structure, std::size_t) {
                                             FileFacts facts = factsOf(input, structure, options.importReferencedFiles);
                                             // JSON has to wait, as all files share one enclosing
                                             // object. The facts are moved into the vector because
                                             // they must outlive the callback.
                                             if (json)
                                                 all.push_back(std::move(facts));
                                             else
                                                 printText(out, facts);
                                             return bool(input.root);
                                         });
    // Also done when no input was collected, so that a JSON reader still gets a complete object.
    if (json) printFacts(out, all, true);
    return status;
}

}  // namespace PlmxmlHost

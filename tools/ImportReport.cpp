/*
 * Writes a finished report in one of three forms. The JSON form is a single object holding the
 * imports, the log and the counts, while the tree form prints the scenes and then ends with the
 * same summary that can be printed alone. An import without a root stays visible in each form:
 * JSON still writes its entry, the tree says it was not imported, and the summary counts it in the
 * total but not among the imported. Numberings and statistics are carried across the imports of a
 * report rather than restarted per file.
 */
#include "tools/ImportReport.h"

#include "tools/JsonWriter.h"
#include "tools/SceneJson.h"
#include "tools/SceneText.h"

#include <cstdio>

namespace PlmxmlHost {

namespace {

void printJson(std::ostream& out, const ImportReport& report) {
    JsonWriter json(out);
    // Created once outside the loop, so the same two numberings serve the scenes of the whole
    // document.
    ObjectNumbering cores;
    ObjectNumbering materials;
    json.beginObject();
    json.key("version");
    json.value(report.version);
    json.key("imports");
    json.beginArray();
    for (const ImportReport::Import& import : report.imports) {
        json.beginObject();
        json.key("file");
        json.value(import.file);
        json.key("root");
        writeSceneJson(json, import.root, cores, materials);
        json.endObject();
    }
    json.endArray();
    json.key("log");
    json.beginArray();
    for (const std::string& line : report.log) json.value(line);
    json.endArray();
    json.key("notifications");
    json.value(std::uint64_t(report.notifications));
    // Written only when geometry is missing, so the dump of a complete import stays as it was.
    if (report.geometryFilesFailed) {
        json.key("geometryFilesUnreadable");
        json.value(std::uint64_t(report.geometryFilesFailed));
    }
    // Kept apart from the unreadable count: these files do not exist, whereas the others were
    // tried by the loader and refused.
    if (report.geometryFilesMissing) {
        json.key("geometryFilesMissing");
        json.value(std::uint64_t(report.geometryFilesMissing));
    }
    if (report.warnings) {
        json.key("warnings");
        json.value(std::uint64_t(report.warnings));
    }
    json.endObject();
}

void printSummary(std::ostream& out, const ImportReport& report) {
    SceneStats stats;
    std::size_t imported = 0;
    for (const ImportReport::Import& import : report.imports) {
        if (!import.root) continue;
        ++imported;
        // The one stats object is passed along from import to import, so the figures printed below
        // are totals for the run.
        collectSceneStats(import.root, stats);
    }
    // Every geometry reference with something below it is a file read or a copy of one.
    const std::size_t copies = stats.geometryReferences > report.geometryFilesRead
                                   ? stats.geometryReferences - report.geometryFilesRead
                                   : 0;
    char time[32];
    std::snprintf(time, sizeof time, "%.1f ms", report.milliseconds);
    out << "imported " << imported << " of " << report.imports.size()
        << (report.imports.size() == 1 ? " file" : " files") << " in " << time << '\n'
        << "nodes: " << stats.nodes << '\n'
        << "geometry files read: " << report.geometryFilesRead;
    // With 2 failed and 1 missing this gives " (2 could not be read, 1 missing)"; the comma
    // appears when both parts do.
    if (report.geometryFilesFailed || report.geometryFilesMissing) {
        out << " (";
        if (report.geometryFilesFailed) out << report.geometryFilesFailed << " could not be read";
        if (report.geometryFilesFailed && report.geometryFilesMissing) out << ", ";
        if (report.geometryFilesMissing) out << report.geometryFilesMissing << " missing";
        out << ')';
    }
    // Copies are the references beyond the files read: 12 references and 5 reads give 7. With
    // fewer references than reads the result is 0, since the unsigned difference would wrap to a
    // huge number.
    out << '\n'
        << "copies made: " << copies << '\n'
        << "materials: " << stats.materials.size() << (stats.materials.size() == 1 ? " object, " : " objects, ") << stats.materialValues.size() << " distinct\n"
        << "notifications: " << report.notifications << '\n'
        << "warnings: " << report.warnings << '\n';
}

void printTree(std::ostream& out, const ImportReport& report) {
    // Shared by the trees below, so a core's number can carry over from one file's tree to the
    // next.
    ObjectNumbering sharedCores;
    for (const ImportReport::Import& import : report.imports) {
        if (!import.root) {
            out << "== " << import.file << ": not imported\n";
            continue;
        }
        out << "== " << import.file << '\n';
        writeSceneText(out, import.root, sharedCores);
    }
    out << "--\n";
    printSummary(out, report);
}

}  // namespace

void printReport(std::ostream& out, const ImportReport& report, RunnerOptions::Output output) {
    switch (output) {
    case RunnerOptions::Output::Json:
        printJson(out, report);
        break;
    case RunnerOptions::Output::Summary:
        printSummary(out, report);
        break;
    case RunnerOptions::Output::Tree:
        printTree(out, report);
        break;
    }
}

}  // namespace PlmxmlHost

#pragma once
#include "tools/RunnerOptions.h"

#include <cstddef>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace PlmxmlHost {

/// What `info` tells of one input.
struct FileFacts {
    std::string file;
    bool imported = false;
    std::string whyNot;         ///< why the file did not import
    std::string kind;           ///< "PLM XML", "JT" or "VRML" (the file alone, as one part)
    std::string schemaVersion;  ///< the PLMXML root's schemaVersion; "" without one
    std::string source;         ///< "instance graph", "product view" or "geometry file"
    // The document's elements, placed or not.
    std::size_t instances = 0, parts = 0, occurrences = 0, representations = 0;
    std::size_t nodes = 0, entries = 0;
    std::size_t geometryPlacements = 0;  ///< nodes that name a geometry file
    bool referencedFilesRead = true;     ///< false with --no-referenced-files: nothing looked up
    std::size_t geometryFiles = 0;       ///< distinct paths named
    std::size_t geometryFilesRead = 0;
    std::vector<std::string> missingFiles, refusedFiles;
    std::map<std::string, std::size_t> formats;     ///< distinct files by extension, upper case
    std::map<std::string, std::size_t> jtVersions;  ///< distinct JT files by the version their header names
    bool hasBox = false;
    float boxMin[3] = {0, 0, 0}, boxMax[3] = {0, 0, 0};  ///< of the shown geometry, in millimetres
    std::size_t trianglesPlaced = 0, trianglesDistinct = 0;
    std::size_t materialObjects = 0, materialValues = 0;
    std::size_t warnings = 0;
};

/// Prints the facts as text or, with `json`, as the entries of the run's one JSON document.
void printFacts(std::ostream& out, const std::vector<FileFacts>& facts, bool json);

/// The info command: each input imported as the host does and described, not printed; 1 when a
/// file did not import (and with --strict also when one lost geometry or logged warnings).
int runInfo(const RunnerOptions& options, std::ostream& out);

}  // namespace PlmxmlHost

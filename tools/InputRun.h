#pragma once
#include "platform/osg/Node.h"
#include "tools/EntryListing.h"
#include "tools/FileLog.h"
#include "tools/RunnerOptions.h"

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace PlmxmlHost {

/// One input imported as the host does, with what its import logged and what of its geometry
/// could not be read.
struct BuiltInput {
    std::string file;     ///< the input as given
    osg::NodePtr root;    ///< null when the file did not import
    std::string whyNot;   ///< why it did not, in a few words
    FileLog log;
    std::size_t geometryFilesRead = 0;
    std::size_t geometryFilesRefused = 0;  ///< files the host loader refused
    std::size_t geometryFilesMissing = 0;  ///< named files that do not exist
};

/// What `--strict` adds to a failure, in a few words ("2 geometry files missing, 1 warning");
/// "" when the import lost nothing.
std::string strictFaults(std::size_t missing, std::size_t refused, std::size_t warnings);

/// Imports each input in turn as the host does (a geometry file alone as the one representation
/// of one part) and hands it to `each` with its structure, which prints what it made of it and
/// answers whether that went well; a file that does not import is named on standard error with
/// why, and the run goes on with the next. A progress line shows the files done on a terminal.
/// Answers the exit status: 0 when every file imported and `each` went well, 1 otherwise, and
/// with --strict also when a geometry file was missing or refused or a warning was logged.
int forEachBuiltInput(const RunnerOptions& options, const std::vector<std::string>& inputs, std::ostream& out,
                      const std::function<bool(BuiltInput& input, ListedStructure& structure, std::size_t index)>& each);

}  // namespace PlmxmlHost

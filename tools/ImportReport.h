#pragma once
#include "platform/osg/Node.h"
#include "tools/RunnerOptions.h"

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace PlmxmlHost {

/// Everything one run of import or dialog produced, for printing.
struct ImportReport {
    struct Import {
        std::string file;   ///< the argument as given (for the dialog: the root's file info)
        osg::NodePtr root;  ///< null when nothing was imported
    };
    std::string version;  ///< what the plug-in's getPluginVersion answered
    std::vector<Import> imports;
    std::vector<std::string> log;
    std::size_t notifications = 0;
    std::size_t geometryFilesRead = 0;
    std::size_t geometryFilesFailed = 0;   ///< loads the host loader refused, one per file and import
    std::size_t geometryFilesMissing = 0;  ///< named files that do not exist, counted per import
    std::size_t warnings = 0;              ///< host log lines of the imports that gave a scene, notes aside
    double milliseconds = 0;
};

/// Prints the report as the indented tree with its summary, as the summary alone, or as the
/// JSON document other tools read.
void printReport(std::ostream& out, const ImportReport& report, RunnerOptions::Output output);

}  // namespace PlmxmlHost

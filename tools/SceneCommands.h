#pragma once
#include "tools/RunnerOptions.h"

#include <ostream>

namespace PlmxmlHost {

/// The render command: imports the file as the host does, draws the scene to the PNG and prints
/// one summary line. 0 when the picture shows the scene; 1 when the file did not import
/// (nothing written) or the scene shows nothing (a picture that says so is written).
int runRender(const RunnerOptions& options, std::ostream& out);

/// The export command: imports the file as the host does, writes the scene as glTF with the
/// entries' user values on their nodes and prints one summary line; 1 when the file did not
/// import (nothing written) or could not be written.
int runExport(const RunnerOptions& options, std::ostream& out);

}  // namespace PlmxmlHost

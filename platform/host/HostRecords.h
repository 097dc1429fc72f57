#pragma once
#include "platform/host/HostConfig.h"

namespace znHost {
/// Clears everything the stand-in host recorded or was told (log, loads, messages, updates,
/// registrations, options, selection, loaded-geometry list, load hook) and gives the scene a
/// fresh root; modules stay registered. For tests and the host runner.
ZN_API void resetRecords();
/// Whether host log lines are also written to standard error (on unless set off); they are kept
/// either way. For runners that load many files, such as a fuzzer.
ZN_API void setLogEcho(bool value);
}  // namespace znHost

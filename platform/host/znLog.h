#pragma once
#include "platform/host/HostConfig.h"

#include <string>
#include <vector>

/// The host log: printf-style lines, written to standard error and kept in order.
class ZN_API znLog {
public:
    static void error(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static const std::vector<std::string>& lines();
};

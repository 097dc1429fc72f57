#pragma once
#include "platform/host/HostConfig.h"

#include <string>
#include <vector>

/// The host log: printf-style lines, written to standard error and kept in order. Each line
/// reaches the log as one line of plain text: control characters are written as escapes ("\n",
/// "\r", "\t", else "\u001b" and the like, C1 controls and DEL included), and a byte that is not
/// part of valid UTF-8 as U+FFFD, as the runner's tree output writes names; printable UTF-8 and
/// every other character stay as they are.
class ZN_API znLog {
public:
    static void error(const char* format, ...) __attribute__((format(printf, 1, 2)));
    /// `text` as the argument of a "%s": a NUL byte, which would end the argument where it stands,
    /// written as the log writes the other control characters ("\u0000").
    static std::string argument(const std::string& text);
    static const std::vector<std::string>& lines();
};

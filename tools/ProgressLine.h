#pragma once
#include <cstddef>
#include <string>

namespace PlmxmlHost {

/// One line on a terminal's standard error that shows how many inputs are done and the one
/// being read, rewritten in place; nothing at all when standard error is not a terminal.
class ProgressLine {
public:
    explicit ProgressLine(std::size_t total);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    /// Shows "[done/total] reading FILE".
    void show(std::size_t done, const std::string& file);
    /// Takes the line away, before anything else is written.
    void clear();
    bool shown() const { return visible; }

private:
    std::size_t total;
    bool terminal;
    bool visible = false;
};

}  // namespace PlmxmlHost

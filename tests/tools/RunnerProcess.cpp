/*
 * Runs the host program through a shell and gathers what it wrote and how it ended. Standard
 * output comes through a pipe, while standard error goes to a file that is read and removed once
 * the process has finished.
 */
#include "RunnerProcess.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {
// Inside single quotes the shell takes all but the quote itself literally, so each one closes the
// string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
}  // namespace

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

RunnerResult runHost(const std::string& directory, const std::string& arguments, const std::string& shellSetup) {
    static int runs = 0;
    // The process id separates test programs running at once, the counter the runs within one.
    const std::string errPath = std::string(PLMXML_ACTUAL_DIR) + "/stderr-" + std::to_string(::getpid()) + "-" +
                                std::to_string(++runs) + ".txt";
    std::string plugin;
#ifdef PLMXML_PLUGIN
    plugin = " --plugin " + shellQuoted(PLMXML_PLUGIN);
#endif
    const std::string command = "cd " + shellQuoted(directory) + " && " + shellSetup + " " +
                                shellQuoted(PLMXML_HOST_RUNNER) + plugin + " " + arguments + " 2>" +
                                shellQuoted(errPath);
    RunnerResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.out.append(buffer, n);
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.err = readFile(errPath);
    std::remove(errPath.c_str());
    return result;
}

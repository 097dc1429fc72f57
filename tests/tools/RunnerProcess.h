#pragma once
#include <string>

/// One run of the host runner: its standard output, standard error and exit status.
struct RunnerResult {
    std::string out;
    std::string err;
    int status = -1;
};

/// Runs `plmxml-host ARGUMENTS` in `directory` (the arguments as shell words, already quoted
/// where needed), with the plug-in built alongside the tests, after the shell commands
/// `shellSetup` (limits, signals ignored) in the same shell.
RunnerResult runHost(const std::string& directory, const std::string& arguments, const std::string& shellSetup = "");

/// The whole content of a file; "" when it cannot be read.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& text);

#pragma once
// Test cases found by listing a folder, so that adding a file adds a case.
#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <string>
#include <vector>

/// The names of the files directly in `directory` that end in `suffix` (with an empty suffix, every
/// name that does not start with '.'), sorted; none when the folder cannot be read.
inline std::vector<std::string> filesIn(const std::string& directory, const std::string& suffix = "") {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(directory.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            const bool wanted = suffix.empty()
                                    ? name[0] != '.'
                                    : name.size() > suffix.size() &&
                                          name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
            if (wanted) names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

/// The file names of `filesIn(directory, suffix)` without the suffix.
inline std::vector<std::string> caseNamesIn(const std::string& directory, const std::string& suffix) {
    std::vector<std::string> names = filesIn(directory, suffix);
    for (std::string& name : names) name.resize(name.size() - suffix.size());
    return names;
}

/// `text` with everything but letters and digits left out: a test's name for a file.
inline std::string alphanumeric(const std::string& text) {
    std::string name;
    for (char c : text)
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    return name;
}

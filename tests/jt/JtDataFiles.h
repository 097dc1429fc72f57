#pragma once
// The real JT files beside the project (../shared/data/jt): where they are, their bytes, and the
// skip of a test that needs them when they are absent.
#include "tests/FolderListing.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace jt {
namespace test {

/// One model written by JT 8.x, 9.5 and 10.x.
inline const std::string versionsDir = std::string(JT_DATA_DIR) + "/versions";

inline std::vector<std::uint8_t> bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace test
}  // namespace jt

#define SKIP_WITHOUT_VERSIONS()                        \
    if (filesIn(jt::test::versionsDir, ".jt").empty()) \
    GTEST_SKIP() << "the JT version files are absent from " << jt::test::versionsDir

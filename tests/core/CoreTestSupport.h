// What the base library's tests need beyond the app-frame tests' temporary folders: the
// names in a folder and a whole file as text.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app_frame/TestSupport.h"

namespace coretest {

using testsupport::TempDir;

// Names in the folder, sorted.
inline std::vector<std::string> namesIn(const TempDir& dir) {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

inline std::string readAll(const std::string& path) {
    const std::vector<std::uint8_t> bytes = testsupport::readBytes(path);
    return {bytes.begin(), bytes.end()};
}

}  // namespace coretest

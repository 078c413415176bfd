// Small helpers shared by the app-frame tests: private temporary folders and whole-file
// reads and writes.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace testsupport {

using TempDir = tc::test::TempDir;

// A file that can't be opened reads as an empty vector, just like an empty file, so a caller can't
// tell the two apart from the result.
inline std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // An output stream creates a missing file but not a missing folder, so the parent folders have
    // to exist before the open.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline void writeText(const std::string& path, const std::string& text) {
    // The text goes out byte for byte: no terminator is added and line ends stay as given.
    writeBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

}  // namespace testsupport

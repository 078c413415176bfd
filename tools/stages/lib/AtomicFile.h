// Whole-file reads and atomic writes for the stage tools, in the tools' manner of failing (an
// exception naming the file); the atomic write itself is core/AtomicFile.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tc::stagetools {

// Empty optional when the file does not exist or cannot be read.
std::optional<std::vector<std::uint8_t>> readWholeFile(const std::string& path);

// Throws std::runtime_error naming the file when any step fails; the old file is then intact.
void writeFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace tc::stagetools

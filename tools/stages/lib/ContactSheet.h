// Contact sheets for stage designers: one PNG per mode with a thumbnail of every stage, the
// opening layout (board and scattered pieces as the player meets them) beside the solution.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/stages/lib/StageExam.h"

namespace tc::stagetools {

struct SheetStage {
    int mode = 0;
    int stage = 0;
    StageFiles files;
};

struct SheetOptions {
    int cell = 5;      // pixels per grid cell
    int columns = 20;  // thumbnails per row
};

// RGB pixels, row by row from the top.
struct Picture24 {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

Picture24 drawSheet(const std::vector<SheetStage>& stages, const SheetOptions& options);

// Encodes as PNG and replaces the file atomically; throws std::runtime_error on failure.
void writePng(const std::string& path, const Picture24& picture);

}  // namespace tc::stagetools

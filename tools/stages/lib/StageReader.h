// Reads a stage from an asset folder exactly as the puzzle screen names and reads its files,
// and checks that the files are well formed. Used by the checker and the contact sheets.
#pragma once

#include <string>
#include <vector>

#include "tools/stages/lib/StageExam.h"

namespace tc::stagetools {

struct LoadedStage {
    StageFiles files;
    std::vector<std::string> faults;  // each names the file and what is wrong with it
    bool usable = false;              // the files could be read far enough to examine them
};

const char* modeName(int mode);

LoadedStage loadStage(const std::string& assetFolder, int mode, int stage);

// The match board's own checks: its file, its place under the mini boards and every
// generated round for `matches` seeded matches, scatter included.
std::vector<std::string> checkMatchBoard(const std::string& assetFolder, int matches);

}  // namespace tc::stagetools

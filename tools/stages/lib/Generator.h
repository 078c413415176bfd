// The stage generator: every stage of the six modes and the match board, made
// deterministically from the designer's seed, curves and pictures. Each stage is built from
// candidates (a board, cut into pieces, placed so the scatter leaves the board clear) that
// pass the full examination; the one whose search effort fits its place in the saw-tooth of
// its block is kept.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/stages/lib/DesignInputs.h"
#include "tools/stages/lib/StageExam.h"

namespace tc::stagetools {

struct GeneratedStage {
    int mode = 0;
    int stage = 0;
    StageFiles files;  // files.level.boardNumber is set when the set is numbered
    StageExam exam;
    std::string picture;  // shape mode: the picture drawn
    int salt = 0;         // the round of candidates it came from (0: the first)
    double target = 0;    // the log effort the saw-tooth asked of it
};

// One block of stages starting at `firstStage`, each aimed at its place in the saw-tooth,
// chosen as if no other stage had been made (the whole game is chosen by generateAll).
std::vector<GeneratedStage> generateBlock(const DesignInputs& inputs, int mode, int firstStage);

// The boards the shape mode may draw: every picture, and the mirror image of each that is not
// a letter or a digit and not symmetric.
std::vector<Picture> pictureVariants(const DesignInputs& inputs);

// The match board: grid columns 3 to 8, rows 10 to 14, the part the match's mini boards show.
stage::BoardMask matchBoard();

struct StageSet {
    std::vector<GeneratedStage> stages;      // classic 1..1000, then double 1..400, ...
    std::map<int, stage::BoardMask> boards;  // by board number, 999 included
};

// All stages on `threads` threads; `progress` (may be empty) hears how many are done. With
// `stagesPerMode` above 0 only the first that many stages of each mode are made (as they
// would begin the whole game), for tests.
StageSet generateAll(const DesignInputs& inputs, int threads,
                     const std::function<void(int done, int total)>& progress,
                     int stagesPerMode = 0);

// Every file of the set by its asset name ("board/001.dat", "level/0001.dat", ...).
std::map<std::string, std::vector<std::uint8_t>> setFiles(const StageSet& set);

}  // namespace tc::stagetools

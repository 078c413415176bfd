// Reading a stage as the puzzle screen does: asset bytes in, the board and the pieces out.
//
// The screen hands in a reader for its asset files (the engine's file access); everything
// else is decided here, so the screen, the tests and the tools read stages alike:
//   loadStage(mode, stage, read)   readLevelData, readBoardData, createBlock, readFakeBlock
//   loadBoard(number, read)        one board file (the match board is stage::kMatchBoard)
//   buildMatchRound(...)           createLevel's model: a generated level, its pieces down
// A stage that cannot be played as its files stand is "missing": loadStage says why and
// gives no pieces, and the screen shows nothing for it (no board, no pieces, no hit targets).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/puzzle/format/StageFormat.h"
#include "game/puzzle/rules/GameRules.h"
#include "game/puzzle/rules/PuzzleGrid.h"

namespace tc::rules {

// The whole file of an asset such as "level/0012.dat"; empty when it is missing.
using AssetReader = std::function<std::vector<std::uint8_t>(const std::string& name)>;

enum class StageProblem {
    none,
    stageOutOfRange,    // not a mode 0..5, or a stage outside 1..stageCount(mode)
    levelMissing,       // no level file, or an empty one
    levelUnreadable,    // shorter than 208 bytes, or a cell byte other than 0..10, 99, 100..110
    pieceWithoutPivot,  // a piece has cells but no pivot byte
    gapInPieces,        // a piece number is used while a lower one is not
    noBoard,            // board number 0: a valid file that loads nothing
};
const char* describe(StageProblem problem);

// Whether the pieces of a level can all be built: numbers 0, 1, 2 ... without a gap, each with
// a pivot. A level without any piece passes (it shows its board and nothing to play).
StageProblem checkLevelPieces(const stage::LevelData& level);

struct LoadedStage {
    StageProblem problem = StageProblem::none;
    stage::LevelData level;
    // False when the board file is missing, empty or short: then every cell counts as a board
    // cell, as the screen's cells start, and the screen has no grid pictures to draw.
    bool boardRead = false;
    PuzzleGrid grid;                // the board, with every piece down on its solved cells
    std::vector<GamePiece> pieces;  // slot order; the extra piece, if any, is the last one
    bool hasExtraPiece = false;

    bool loaded() const { return problem == StageProblem::none; }
};

// A single-player stage: the level file of the mode and stage, its board, and in trick and
// fusion the extra piece (left out when its file is missing, short or has no centre cell, or
// when all eleven slots are taken). The pieces stand solved, answerPos = cellPos; the screen
// scatters them (scatterOnGrid) unless the stage was cleared before.
LoadedStage loadStage(int mode, int stageNumber, const AssetReader& read);

// A board file; empty when it is missing, empty or short.
std::optional<stage::BoardMask> loadBoard(int boardNumber, const AssetReader& read);

// createLevel on the model: empties the grid's cover, generates the round's level on the
// grid's board (clearedRounds + 4 pieces), builds its pieces and puts them down solved. On
// false no level came out (a board too small or too broken for the round): the grid stays
// empty and there are no pieces. The screen then draws the outlines and scatters.
bool buildMatchRound(PuzzleGrid& grid, std::vector<GamePiece>& pieces, int clearedRounds,
                     RandomSource& rand);

}  // namespace tc::rules

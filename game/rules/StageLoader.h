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

#include "game/format/StageFormat.h"
#include "game/rules/GameRules.h"
#include "game/rules/PuzzleGrid.h"

namespace tc::rules {

// An asset such as "level/0012.dat" as the file access found it.
struct AssetFile {
    enum class State {
        present,  // read whole into `bytes` (which may be empty: an empty file)
        missing,  // no file of that name
        damaged,  // something is there that cannot be read: a folder, an I/O error, a file
                  // over stage::kMaxFileBytes
    };
    State state = State::missing;
    std::vector<std::uint8_t> bytes;

    static AssetFile of(std::vector<std::uint8_t> bytes) {
        return {State::present, std::move(bytes)};
    }
};
using AssetReader = std::function<AssetFile(const std::string& name)>;

enum class StageProblem {
    none,
    stageOutOfRange,        // not a mode 0..5, or a stage outside 1..stageCount(mode)
    levelMissing,           // no level file, or an empty one
    levelUnreadable,        // shorter than 208 bytes, a cell byte other than 0..10, 99, 100..110,
                            // or a file that cannot be read
    pieceWithoutPivot,      // a piece has cells but no pivot byte
    gapInPieces,            // a piece number is used while a lower one is not
    noBoard,                // board number 0: a valid file that loads nothing
    boardNumberOutOfRange,  // negative, or past stage::kMaxBoardNumber
    pieceSplit,             // a piece's cells fall apart into separate groups
    boardDamaged,           // the board file is there but empty, short or unreadable
    notCoveringBoard,       // the solved arrangement leaves a board cell bare or lies off it
    extraPieceDamaged,      // the extra-piece file is there but short, centreless or unreadable
};
const char* describe(StageProblem problem);

// Whether the pieces of a level can all be built and moved: numbers 0, 1, 2 ... without a
// gap, each with a pivot, each one connected group of cells. A level without any piece passes
// (it shows its board and nothing to play).
StageProblem checkLevelPieces(const stage::LevelData& level);

struct LoadedStage {
    StageProblem problem = StageProblem::none;
    stage::LevelData level;
    // False when there is no board file: then every cell counts as a board cell, as the
    // screen's cells start, and the screen has no grid pictures to draw. A board file that is
    // there but damaged makes the stage missing instead.
    bool boardRead = false;
    PuzzleGrid grid;                // the board, with every piece down on its solved cells
    std::vector<GamePiece> pieces;  // slot order; the extra piece, if any, is the last one
    bool hasExtraPiece = false;

    bool loaded() const { return problem == StageProblem::none; }
};

// A single-player stage: the level file of the mode and stage, its board, and in trick and
// fusion the extra piece (left out when its file is missing or empty, or when all eleven
// slots are taken). The pieces stand solved, answerPos = cellPos; the screen scatters them
// (scatterOnGrid) unless the stage was cleared before. A stage that could never be cleared
// as its files stand (a damaged file, pieces that do not cover a board read from its file
// exactly) is missing.
LoadedStage loadStage(int mode, int stageNumber, const AssetReader& read);

// A board file; empty when it is missing, damaged, empty or short.
std::optional<stage::BoardMask> loadBoard(int boardNumber, const AssetReader& read);

// createLevel on the model: empties the grid's cover, generates the round's level on the
// grid's board (clearedRounds + 4 pieces), builds its pieces and puts them down solved. On
// false no level came out (a board too small or too broken for the round): the grid stays
// empty and there are no pieces. The screen then draws the outlines and scatters.
bool buildMatchRound(PuzzleGrid& grid, std::vector<GamePiece>& pieces, int clearedRounds,
                     RandomSource& rand);

}  // namespace tc::rules

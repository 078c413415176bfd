// The puzzle screen's rules that decide what a player sees, replayed for the stage tools:
// how pieces are built from the files and choose their pivot, the seeded start turns of
// spin and fusion, the scatter that lays the pieces out, and the match level generator.
// The generator and checker use them so that every stage is playable exactly as shipped.
#pragma once

#include <optional>
#include <vector>

#include "game/puzzle/format/StageFormat.h"
#include "tools/stages/lib/PlatformRand.h"
#include "tools/stages/lib/Polyomino.h"

namespace tc::stagetools {

struct GamePiece {
    std::vector<Cell> offsets;  // in the order the screen adds the cells; the pivot is (0, 0)
    Cell cellPos;               // the grid cell under the pivot
    bool fake = false;
    int slot = 0;
};

// Index of the cell that becomes the pivot: the cell at the centre of the bounding box of the
// offsets (halves rounded toward zero), else the first of the nearest cells.
int choosePivot(const std::vector<Cell>& offsets);
void applyPivotChoice(GamePiece& piece);

// The pieces in slot order as the screen builds them: the level's pieces 0, 1, 2 ... up to the
// first without a pivot, then the extra piece in the next slot, all with their pivot chosen
// again and standing on their solved cells (the extra piece around cell (2, 2)).
std::vector<GamePiece> loadPieces(const stage::LevelData& level, const stage::FakePiece* fake);

// Quarter turns clockwise each slot starts with in spin and fusion (rand() mod 4 per slot after
// srand(stage)).
std::vector<int> startTurns(int stageNumber, int slots);
void turnClockwise(GamePiece& piece, int quarterTurns);

// The scatter: pieces packed bottom-up, left to right, from row 3, in the slot order 9, 3, 6,
// 7, 1, 4, 5, 2, 8, 0, 10. Moves every piece it can place and returns, per slot, whether it
// found a place.
std::vector<bool> scatter(std::vector<GamePiece>& pieces);

// Everything a player meets when a stage opens unsolved: pieces loaded, turned in spin and
// fusion, scattered.
struct OpeningLayout {
    std::vector<GamePiece> pieces;
    std::vector<int> turns;    // start quarter turns per slot (all 0 in other modes)
    std::vector<bool> placed;  // per slot, the scatter found it a place
};
OpeningLayout openStage(int mode, int stageNumber, const stage::LevelData& level,
                        const stage::FakePiece* fake);

// One round's level on the match board, generated as the puzzle screen does from the given
// generator state. Empty when no level came out in `maxAttempts` tries.
struct MatchLevel {
    stage::LevelData level;  // board number 0; the cells as the screen builds them (start 0)
    int attempts = 0;        // tries, counting the ones thrown away for a one-cell piece
};
std::optional<MatchLevel> generateMatchLevel(const stage::BoardMask& board, int clearedRounds,
                                             PlatformRand& rand, int maxAttempts = 1000);

}  // namespace tc::stagetools

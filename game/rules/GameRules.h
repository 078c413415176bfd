// The puzzle rules as plain code: no engine, no SDL. The puzzle screen (GameScene) builds its
// nodes from what these functions decide, and the stage tools replay the same functions to
// check that every stage is playable exactly as shipped.
//
// What is here:
//   - grid geometry: cell <-> design-unit position (cellOfPoint, centreOfCell);
//   - pieces: built from a level's cell bytes and the extra-piece picture (loadPieces), the
//     pivot choice (choosePivot, applyPivotChoice), quarter turns (turnClockwise, rotatePiece);
//   - the seeded start turns of spin and fusion (startTurns, turnToStart), with an injectable
//     random source;
//   - the scatter that lays the pieces out (scatter) and a stage's opening layout (openStage);
//   - the rotation ring: the +-180 wrap of an angle step and the rounding of a drag to quarter
//     turns (wrapRingDelta, ringTurn);
//   - the match level generator on board 999 (generateMatchLevel; GameScene::createLevel).
// Beside it: PuzzleGrid.h (cover counts, drop and lift, straddling, the clear test, the
// scatter on the grid) and StageLoader.h (a stage or a match round from its files).
//
// Conventions: a GamePiece's offsets are whole cells from its pivot, which is (0, 0); cellPos
// is the grid cell under the pivot. Slots are 0..10 in the order the screen builds them. The
// value 99 (stage::kNoPiece) means "no piece" wherever a slot is stored: a screen's
// `rotatingPiece` and `selectedPiece` start at 99.
#pragma once

#include <optional>
#include <vector>

#include "game/format/StageFormat.h"
#include "game/rules/Cell.h"
#include "game/rules/PlatformRand.h"

namespace tc::rules {

// "No piece" for a stored slot. The screen's `selectedPiece` and `rotatingPiece` both start
// at kNoSlot: a ring drag before any piece was picked must turn nothing.
inline constexpr int kNoSlot = stage::kNoPiece;

// ---- Grid geometry (design units of the puzzle layer, origin bottom left) ----

inline constexpr float kCellSize = 38.0f;
inline constexpr float kGridLeft = 12.0f;
inline constexpr float kGridTop = 646.0f;  // also the drag limit of a piece

// The cell of a point: trunc(x - 12) / 38 and trunc(y) / 38, both rounding toward zero, so a
// point up to one cell left of or below the grid still maps to column or row 0. The result
// may lie outside the grid; callers test it (stage::insideGrid).
Cell cellOfPoint(float x, float y);
struct Point {
    float x = 0;
    float y = 0;
};
// The centre of cell (c, r): (38c + 31, 38r + 19).
Point centreOfCell(Cell cell);

// ---- Pieces ----

struct GamePiece {
    std::vector<Cell> offsets;  // in the order the screen adds the cells; the pivot is (0, 0)
    Cell cellPos{};             // the grid cell under the pivot
    bool fake = false;          // the extra piece of a trick or fusion stage
    int slot = 0;
    int rotation = 0;  // quarter turns clockwise from the file orientation, 0..3 (rotatePiece)
    Cell answerPos{};  // the pivot's cell in the solved arrangement (set by loadPieces)
    bool straddling = false;  // down partly on and partly off the board (PuzzleGrid::drop)
};

// Index of the cell that becomes the pivot: the cell at the centre of the bounding box of the
// offsets (halves rounded toward zero), else the first of the nearest cells. -1 when empty.
int choosePivot(const std::vector<Cell>& offsets);
// Moves the pivot to the chosen cell: cellPos and the offsets change, the cells stay put.
void applyPivotChoice(GamePiece& piece);

// The pieces in slot order as the screen builds them: the level's pieces 0, 1, 2 ... up to the
// first without a pivot, then the extra piece in the next slot (left out when all 11 slots are
// taken), all with their pivot chosen again and standing on their solved cells (the extra
// piece around cell (2, 2)). answerPos = cellPos.
std::vector<GamePiece> loadPieces(const stage::LevelData& level, const stage::FakePiece* fake);

// Quarter turns clockwise each slot starts with in spin and fusion: the source is seeded with
// the stage number, then one draw mod 4 per slot. The overload without a source draws them with
// PlatformRand (glibc's sequence), as the game and the stage tools do, so every build opens a
// stage the same way; the game reseeds the C library with the time afterwards.
std::vector<int> startTurns(int stageNumber, int slots, RandomSource& rand);
std::vector<int> startTurns(int stageNumber, int slots);

// setRotateBlockList: draws the start turns (startTurns with the stage number) and turns each
// piece clockwise by (target - rotation + 4) mod 4, so pieces already turned (a refresh) come
// back to the same start orientation. Call it with pieces picked up (the scatter does).
void turnToStart(std::vector<GamePiece>& pieces, int stageNumber, RandomSource& rand);
// The same from turns already drawn, one per slot.
void turnToStart(std::vector<GamePiece>& pieces, const std::vector<int>& startRotations);

// Offsets turned (x, y) -> (y, -x) per quarter turn; rotation is left alone.
void turnClockwise(GamePiece& piece, int quarterTurns);
// The screen's rotateBlock: rotation += (clockwise ? n : -n) mod 4 into 0..3, and the offsets
// turned n times around the pivot ((y, -x) clockwise, (-y, x) counter-clockwise). n < 1
// changes nothing, rotation included.
void rotatePiece(GamePiece& piece, bool clockwise, int quarterTurns);

// ---- Scatter ----

// The scatter: pieces packed bottom-up, left to right, from row 3 (rows 0..2 kept free), in
// the slot order 9, 3, 6, 7, 1, 4, 5, 2, 8, 0, 10, each at the first cellPos where all its
// cells lie inside the grid on free cells. Moves every piece it can place and returns, per
// slot, whether it found a place. A piece without a place goes back to the cells it had, and
// later pieces treat those cells as taken. For pieces on no grid yet (the tools); the screen
// scatters its pieces with scatterOnGrid (PuzzleGrid.h).
inline constexpr int kScatterOrder[stage::kMaxPieces] = {9, 3, 6, 7, 1, 4, 5, 2, 8, 0, 10};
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

// ---- Rotation ring ----

// One step of a ring drag: a2 - a1 brought into -180..180 (above 180 less 360, below -180
// plus 360), so a drag through the bottom of the ring keeps its direction.
float wrapRingDelta(float a1, float a2);
// The end of a ring drag of `angle` degrees (clockwise positive): e = trunc(|angle|) mod 360;
// 0..45 give 0 quarter turns, 46..134 one, 135..224 two, 225..314 three, 315..359 none.
struct RingTurn {
    bool clockwise = true;  // angle >= 0
    int quarterTurns = 0;   // 0..3
};
RingTurn ringTurn(float angle);

// ---- Match levels ----

// One round's level on the match board, generated as the screen's createLevel does from the
// given random source: clearedRounds + 4 pieces, every board cell claimed (on a board in one
// piece), no piece of one cell. Seed k is drawn near number k x F / (clearedRounds + 3) of
// the free list (board cells numbered 12r + c, column by column). Bounded: a seed gets
// kMatchSeedDraws draws, a level `maxAttempts` tries (one-cell pieces start it again). Empty
// when no level came out, so a bad board (too few cells, broken into single cells) gives up.
inline constexpr int kMatchSeedDraws = 1000;
struct MatchLevel {
    stage::LevelData level;   // board number 0; the cells as the screen builds them (start 0)
    int attempts = 0;         // tries, counting the ones thrown away for a one-cell piece
    std::vector<Cell> seeds;  // piece k grew from seeds[k]
};
std::optional<MatchLevel> generateMatchLevel(const stage::BoardMask& board, int clearedRounds,
                                             RandomSource& rand, int maxAttempts = 1000);

}  // namespace tc::rules

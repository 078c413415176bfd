// What a stage is made of once its files are read, and the examination every stage must pass:
// its covers under the mode's turning rule, the search effort, the opening scatter, the start
// turns of spin and fusion and the extra piece of trick and fusion. The generator examines
// its candidates with it and the checker examines the committed files with it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/format/StageFormat.h"
#include "game/rules/GameRules.h"
#include "tools/stages/lib/ExactCover.h"

namespace tc::stagetools {

// The game's rules, which the tools replay to see each stage as a player meets it.
using rules::choosePivot;
using rules::GamePiece;
using rules::generateMatchLevel;
using rules::loadPieces;
using rules::MatchLevel;
using rules::OpeningLayout;
using rules::openStage;
using rules::PlatformRand;
using rules::scatter;
using rules::startTurns;

struct StageFiles {
    stage::BoardMask board;
    stage::LevelData level;  // level.boardNumber names the board file
    std::optional<stage::FakePiece> fake;
};

inline Turns turnsOfMode(int mode) {
    return stage::modeTurnsPieces(mode) ? Turns::quarter : Turns::none;
}

// A piece as absolute solved cells.
struct SolvedPiece {
    std::vector<Cell> cells;
    Shape shape() const { return normalized(cells); }
};

std::vector<SolvedPiece> solvedPieces(const stage::LevelData& level);
Shape fakeShape(const stage::FakePiece& fake);
std::vector<Cell> boardCells(const stage::BoardMask& board);

// Pieces grouped into types under the rule (identical pieces are interchangeable). In trick
// and fusion every piece, the extra one included, is optional: the player does not know which
// one is left over.
CoverProblem coverProblem(int mode, const stage::BoardMask& board, const std::vector<Shape>& pieces,
                          const Shape* extra);

struct StageExam {
    int pieces = 0;  // real pieces
    int boardCells = 0;
    std::uint64_t solutions = 0;
    bool countComplete = true;        // false: stopped at the cap
    std::uint64_t effort = 0;         // solver nodes for the count
    int turnedPieces = 0;             // spin and fusion: real pieces that start visibly turned
    std::vector<std::string> faults;  // empty when the stage passes
};

// Each part of a double board is a puzzle of its own, not a single piece or two.
inline constexpr int kMinPartPieces = 2;
inline constexpr int kMinPartCells = 8;

// `cap` bounds the solution count (at least 2, or a second solution goes unseen). Faults are
// sentences that name what is wrong.
StageExam examineStage(int mode, int stageNumber, const StageFiles& files, std::uint64_t cap);

}  // namespace tc::stagetools

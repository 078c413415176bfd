// Our exact-cover search for polyomino boards: which ways can a set of pieces cover a board
// once, every cell exactly one time. Bitboard search on the lowest empty cell; a board whose
// cells no choice of the pieces adds up to is answered at once, and a search that cuts the
// board into parts the pieces left cannot fill turns back. Used by the
// stage generator and checker (solution counts, search effort) and the solver benchmark.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "tools/stages/lib/Polyomino.h"

namespace tc::stagetools {

struct PieceType {
    Shape shape;
    int count = 1;         // identical pieces are one type, so swapping them is no new solution
    bool required = true;  // a required type must be used `count` times in every cover
    // Optional: only placements (board cells covered) it accepts are searched, e.g. to keep
    // one piece in one quarter of a symmetric board.
    std::function<bool(const std::vector<Cell>&)> allowed;
};

struct CoverProblem {
    std::vector<Cell> board;  // at most 128 cells
    std::vector<PieceType> pieces;
    Turns turns = Turns::none;
    // Whether the search gives up on a board that falls apart into parts no choice of the
    // pieces left can fill. Off only to measure what it saves.
    bool pruneSplits = true;
};

struct PlacedPiece {
    int type = 0;             // index into CoverProblem::pieces
    std::vector<Cell> cells;  // board cells it covers
};

struct CoverResult {
    std::uint64_t solutions = 0;
    // True when the search ran to its end; false when it stopped at the limit, so more
    // solutions may exist.
    bool complete = true;
    std::uint64_t nodes = 0;  // pieces put down during the search: its effort
};

// Called for every solution found; return false to stop the search early (the result is then
// not complete).
using SolutionSink = std::function<bool(const std::vector<PlacedPiece>&)>;

class CoverSolver {
public:
    // Throws std::invalid_argument for a board of more than 128 cells or a piece type with no
    // cells.
    explicit CoverSolver(const CoverProblem& problem);
    ~CoverSolver();
    CoverSolver(const CoverSolver&) = delete;
    CoverSolver& operator=(const CoverSolver&) = delete;

    // Counts covers up to `limit` (0: no limit).
    CoverResult solve(std::uint64_t limit = 0, const SolutionSink& sink = {});

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The result of a single solve, for callers that need nothing else.
CoverResult countCovers(const CoverProblem& problem, std::uint64_t limit = 0);

}  // namespace tc::stagetools

// The per-cell counters of the puzzle screen as a plain model, and the tests made on them.
//
// PuzzleGrid holds which cells form the board and how many piece cells lie on each cell
// (the screen's `coverCount`). The screen keeps one, changes it exactly where it puts a
// piece down or picks one up, and asks it:
//   fits(piece, at)     checkDropAble's cell test (the grid-top indicator stays the screen's);
//   drop(piece)         dropBlock: adds the cover, sets piece.straddling;
//   lift(piece)         removeBlock: takes the cover away, clears piece.straddling;
//   overlapped(cell)    setOverlapOpacity: a cell covered twice or more is shaded;
//   isComplete(pieces)  the clear test: every board cell covered once, no piece straddling.
// scatterOnGrid is setBlockList on this model. A piece is "down" when its cells are counted;
// every function here expects pieces[i].slot == i, as loadPieces builds them.
#pragma once

#include <array>
#include <vector>

#include "game/format/StageFormat.h"
#include "game/rules/GameRules.h"

namespace tc::rules {

class PuzzleGrid {
public:
    PuzzleGrid() = default;  // every cell on the board, nothing covered (the screen's start)
    explicit PuzzleGrid(const stage::BoardMask& board) : board_(board) {}

    const stage::BoardMask& board() const { return board_; }
    void setBoard(const stage::BoardMask& board) { board_ = board; }
    bool isBoardCell(Cell cell) const { return board_.isBoardCell(cell.x, cell.y); }

    // Cover of a grid cell; 0 outside the grid.
    int coverAt(Cell cell) const;
    bool overlapped(Cell cell) const { return coverAt(cell) >= 2; }
    // Every counter back to 0 (resetBoard); the board stays.
    void clearCover() { cover_.fill(0); }

    // The piece could lie with its pivot on `at`: every cell inside the grid on a cell that
    // nothing covers. The board plays no part.
    bool fits(const GamePiece& piece, Cell at) const;
    // Puts the piece down at its cellPos: +1 on each of its cells inside the grid. Sets
    // piece.straddling when it lies partly on the board and partly off it; a cell outside the
    // grid counts as off the board, so a piece turned half out of the grid never clears.
    void drop(GamePiece& piece);
    // Picks the piece up: -1 (never below 0) on each of its cells inside the grid.
    void lift(GamePiece& piece);

    // Every board cell covered exactly once and no piece straddling. Cells off the board may
    // hold any count, so the extra piece may lie anywhere off the board.
    bool isComplete(const std::vector<GamePiece>& pieces) const;

private:
    stage::BoardMask board_{};
    std::array<int, stage::kCellCount> cover_{};
};

// Where a piece at its cellPos lies partly on board cells and partly off them (or outside the
// grid). A piece wholly off the board does not straddle.
bool straddles(const stage::BoardMask& board, const GamePiece& piece);

// setBlockList on the model, for pieces that are down on `grid`: lifts them all, turns them to
// their start rotations when `startRotations` is given (spin and fusion, turnToStart), then
// lays them out as scatter() does and puts each down where it lands. Returns, per slot,
// whether the scatter found it a place; one without a place is put down again on the cells it
// had, in the orientation it had.
std::vector<bool> scatterOnGrid(PuzzleGrid& grid, std::vector<GamePiece>& pieces,
                                const std::vector<int>* startRotations = nullptr);

}  // namespace tc::rules

#include "game/rules/PuzzleGrid.h"

namespace tc::rules {

using namespace tc::stage;

namespace {

Cell cellOf(const GamePiece& piece, const Cell& offset) {
    return {piece.cellPos.x + offset.x, piece.cellPos.y + offset.y};
}

// Rows 0..2 stay free for the player's hand: the scatter puts no cell of any piece there.
constexpr int kScatterFirstRow = 3;

bool fitsAboveKeptRows(const PuzzleGrid& grid, const GamePiece& piece, Cell at) {
    for (const Cell& o : piece.offsets)
        if (at.y + o.y < kScatterFirstRow) return false;
    return grid.fits(piece, at);
}

// The scatter proper, for pieces that are not down on `grid`. `before` holds the pieces as
// they were before the scatter turned them, when it did.
std::vector<bool> layOut(PuzzleGrid& grid, std::vector<GamePiece>& pieces,
                         const std::vector<GamePiece>* before = nullptr) {
    std::vector<bool> placed(pieces.size(), false);
    for (int slot : kScatterOrder) {
        if (slot >= static_cast<int>(pieces.size())) continue;
        GamePiece& piece = pieces[slot];
        for (int y = kScatterFirstRow; y < kRows && !placed[slot]; ++y)
            for (int x = 0; x < kColumns && !placed[slot]; ++x)
                if (fitsAboveKeptRows(grid, piece, {x, y})) {
                    piece.cellPos = {x, y};
                    placed[slot] = true;
                }
        // Placed or not, the piece is down: where it landed, or again on the cells it had, so
        // what covers a cell stays counted and nothing is scattered on top of it.
        if (!placed[slot] && before) piece = (*before)[slot];
        grid.drop(piece);
    }
    return placed;
}

}  // namespace

int PuzzleGrid::coverAt(Cell cell) const {
    return insideGrid(cell.x, cell.y) ? cover_[cellIndex(cell.x, cell.y)] : 0;
}

bool PuzzleGrid::fits(const GamePiece& piece, Cell at) const {
    for (const Cell& o : piece.offsets) {
        const int c = at.x + o.x, r = at.y + o.y;
        if (!insideGrid(c, r) || cover_[cellIndex(c, r)] != 0) return false;
    }
    return true;
}

void PuzzleGrid::drop(GamePiece& piece) {
    for (const Cell& o : piece.offsets) {
        const Cell c = cellOf(piece, o);
        if (insideGrid(c.x, c.y)) ++cover_[cellIndex(c.x, c.y)];
    }
    if (straddles(board_, piece)) piece.straddling = true;
}

void PuzzleGrid::lift(GamePiece& piece) {
    for (const Cell& o : piece.offsets) {
        const Cell c = cellOf(piece, o);
        if (!insideGrid(c.x, c.y)) continue;
        int& count = cover_[cellIndex(c.x, c.y)];
        if (count > 0) --count;
    }
    piece.straddling = false;
}

bool PuzzleGrid::isComplete(const std::vector<GamePiece>& pieces) const {
    for (const GamePiece& p : pieces)
        if (p.straddling) return false;
    for (int i = 0; i < kCellCount; ++i)
        if (!board_.offBoard[i] && cover_[i] != 1) return false;
    return true;
}

bool straddles(const BoardMask& board, const GamePiece& piece) {
    bool on = false, off = false;
    for (const Cell& o : piece.offsets) {
        const Cell c = cellOf(piece, o);
        (board.isBoardCell(c.x, c.y) ? on : off) = true;
    }
    return on && off;
}

std::vector<bool> scatterOnGrid(PuzzleGrid& grid, std::vector<GamePiece>& pieces,
                                const std::vector<int>* startRotations) {
    for (GamePiece& p : pieces) grid.lift(p);
    if (!startRotations) return layOut(grid, pieces);
    const std::vector<GamePiece> before = pieces;
    turnToStart(pieces, *startRotations);
    return layOut(grid, pieces, &before);
}

std::vector<bool> scatter(std::vector<GamePiece>& pieces) {
    PuzzleGrid grid;
    return layOut(grid, pieces);
}

}  // namespace tc::rules

// Cover counts, straddling, the clear test and the scatter on the grid model; start turns.
#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>

#include "game/rules/PuzzleGrid.h"
#include "game/rules/StageLoader.h"
#include "tests/puzzle_rules/RulesTestSupport.h"

using namespace tc::rules;
using namespace tc::stage;
using rules_test::boardOf;
using rules_test::rectangle;

namespace {

GamePiece pieceAt(std::vector<Cell> offsets, Cell at, int slot = 0) {
    GamePiece p{std::move(offsets), at};
    p.slot = slot;
    return p;
}

int totalCover(const PuzzleGrid& grid) {
    int sum = 0;
    for (int c = 0; c < kColumns; ++c)
        for (int r = 0; r < kRows; ++r) sum += grid.coverAt({c, r});
    return sum;
}

int cellsInsideGrid(const std::vector<GamePiece>& pieces) {
    int n = 0;
    for (const GamePiece& p : pieces)
        for (const Cell& o : p.offsets) n += insideGrid(p.cellPos.x + o.x, p.cellPos.y + o.y);
    return n;
}

}  // namespace

TEST(PuzzleGrid, DropAndLiftKeepTheCoverCounts) {
    PuzzleGrid grid(boardOf(rectangle(3, 10, 6, 5)));
    GamePiece a = pieceAt({{0, 0}, {1, 0}}, {3, 10});
    GamePiece b = pieceAt({{0, 0}, {0, 1}}, {4, 10}, 1);
    EXPECT_TRUE(grid.fits(a, a.cellPos));
    grid.drop(a);
    EXPECT_FALSE(grid.fits(b, b.cellPos));  // (4, 10) is taken
    EXPECT_TRUE(grid.fits(b, {4, 11}));
    grid.drop(b);  // dropped without a test, as after a turn: an overlap
    EXPECT_EQ(grid.coverAt({4, 10}), 2);
    EXPECT_TRUE(grid.overlapped({4, 10}));
    EXPECT_FALSE(grid.overlapped({3, 10}));
    grid.lift(b);
    EXPECT_EQ(grid.coverAt({4, 10}), 1);
    EXPECT_EQ(grid.coverAt({4, 11}), 0);
    grid.lift(b);  // never below zero
    grid.lift(b);
    EXPECT_EQ(grid.coverAt({4, 11}), 0);
    EXPECT_EQ(grid.coverAt({4, 10}), 0);

    // Cells outside the grid are neither counted nor read.
    GamePiece out = pieceAt({{0, 0}, {1, 0}, {2, 0}}, {10, 16});
    EXPECT_FALSE(grid.fits(out, out.cellPos));
    EXPECT_FALSE(grid.fits(out, {0, -1}));
    grid.drop(out);
    EXPECT_EQ(grid.coverAt({11, 16}), 1);
    EXPECT_EQ(grid.coverAt({12, 16}), 0);
    EXPECT_EQ(totalCover(grid), 3);  // a's two cells and the one cell of `out` inside the grid
}

TEST(PuzzleGrid, StraddlingCountsCellsOutsideTheGridAsOffTheBoard) {
    const BoardMask board = boardOf(rectangle(0, 10, 12, 7));  // rows 10..16, full width
    struct Case {
        const char* what;
        std::vector<Cell> offsets;
        Cell at;
        bool straddling;
    };
    const Case cases[] = {
        {"wholly on the board", {{0, 0}, {1, 0}}, {4, 12}, false},
        {"wholly off the board", {{0, 0}, {1, 0}}, {4, 3}, false},
        {"two on, one off", {{0, 0}, {0, 1}, {0, 2}}, {4, 8}, true},
        {"two on, one above the grid", {{0, 0}, {0, 1}, {0, 2}}, {4, 15}, true},
        {"two on, one right of the grid", {{0, 0}, {1, 0}, {2, 0}}, {10, 12}, true},
        {"off the board and outside the grid", {{0, 0}, {-1, 0}}, {0, 3}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PuzzleGrid grid(board);
        GamePiece p = pieceAt(c.offsets, c.at);
        EXPECT_EQ(straddles(board, p), c.straddling);
        grid.drop(p);
        EXPECT_EQ(p.straddling, c.straddling);
        grid.lift(p);
        EXPECT_FALSE(p.straddling);
    }
}

TEST(PuzzleGrid, CompleteWhenEveryBoardCellIsCoveredOnceAndNothingStraddles) {
    const BoardMask board = boardOf(rectangle(3, 10, 2, 2));  // four cells
    auto fresh = [&] {
        std::vector<GamePiece> pieces{pieceAt({{0, 0}, {0, 1}}, {3, 10}, 0),
                                      pieceAt({{0, 0}, {0, 1}}, {4, 10}, 1)};
        return pieces;
    };
    {
        PuzzleGrid grid(board);
        auto pieces = fresh();
        for (auto& p : pieces) grid.drop(p);
        EXPECT_TRUE(grid.isComplete(pieces));
        // The extra piece lying off the board does not stop a clear.
        pieces.push_back(pieceAt({{0, 0}, {1, 0}, {2, 0}}, {0, 3}, 2));
        pieces.back().fake = true;
        grid.drop(pieces.back());
        EXPECT_TRUE(grid.isComplete(pieces));
        // Picked up again: not complete.
        grid.lift(pieces[1]);
        EXPECT_FALSE(grid.isComplete(pieces));
    }
    {
        // Every board cell covered once, but a third piece hangs half onto the board's edge
        // from outside: straddling, so no clear. (Its board cell is covered twice as well.)
        PuzzleGrid grid(board);
        auto pieces = fresh();
        for (auto& p : pieces) grid.drop(p);
        pieces.push_back(pieceAt({{0, 0}, {1, 0}}, {4, 11}, 2));
        grid.drop(pieces.back());
        EXPECT_TRUE(pieces.back().straddling);
        EXPECT_FALSE(grid.isComplete(pieces));
    }
    {
        // One board cell covered twice after a turn, another left empty.
        PuzzleGrid grid(board);
        std::vector<GamePiece> pieces{pieceAt({{0, 0}, {0, 1}}, {3, 10}, 0),
                                      pieceAt({{0, 0}, {-1, 0}}, {4, 10}, 1)};
        for (auto& p : pieces) grid.drop(p);
        EXPECT_EQ(grid.coverAt({3, 10}), 2);
        EXPECT_FALSE(grid.isComplete(pieces));
    }
    {
        // A piece turned half out of the grid while every board cell is covered once.
        PuzzleGrid grid(boardOf({{11, 16}}));
        std::vector<GamePiece> pieces{pieceAt({{0, 0}, {1, 0}}, {11, 16})};
        grid.drop(pieces[0]);
        EXPECT_EQ(grid.coverAt({11, 16}), 1);
        EXPECT_FALSE(grid.isComplete(pieces));
    }
}

TEST(PuzzleGrid, ScatterLaysEveryPieceOffRowsZeroToTwoAndKeepsTheCountsTrue) {
    // A solved 6 x 5 board of five pieces, as a loaded stage stands.
    std::vector<GamePiece> pieces;
    for (int k = 0; k < 5; ++k) pieces.push_back(pieceAt(rectangle(0, 0, 6, 1), {3, 10 + k}, k));
    PuzzleGrid grid(boardOf(rectangle(3, 10, 6, 5)));
    for (auto& p : pieces) grid.drop(p);
    ASSERT_TRUE(grid.isComplete(pieces));

    const auto placed = scatterOnGrid(grid, pieces);
    for (int k = 0; k < 5; ++k) EXPECT_TRUE(placed[k]);
    EXPECT_EQ(totalCover(grid), 30);
    for (int c = 0; c < kColumns; ++c)
        for (int r = 0; r < 3; ++r) EXPECT_EQ(grid.coverAt({c, r}), 0);
    // Order 9, 3, 6, 7, 1, 4, 5, 2, 8, 0, 10: slots 3 and 1 share row 3, 4 and 2 row 4.
    EXPECT_EQ(pieces[3].cellPos, (Cell{0, 3}));
    EXPECT_EQ(pieces[1].cellPos, (Cell{6, 3}));
    EXPECT_EQ(pieces[4].cellPos, (Cell{0, 4}));
    EXPECT_EQ(pieces[2].cellPos, (Cell{6, 4}));
    EXPECT_EQ(pieces[0].cellPos, (Cell{0, 5}));
    EXPECT_FALSE(grid.isComplete(pieces));
}

TEST(PuzzleGrid, APieceTheScatterCannotPlaceLiesDownAgainOnItsOwnCells) {
    // Slot 0 is a full-height column that cannot stand above row 2; slot 1 is a small piece.
    std::vector<GamePiece> pieces{pieceAt(rectangle(0, 0, 1, 17), {6, 0}, 0),
                                  pieceAt({{0, 0}, {1, 0}}, {0, 16}, 1)};
    PuzzleGrid grid;
    for (auto& p : pieces) grid.drop(p);
    const std::vector<GamePiece> before = pieces;
    // In spin and fusion the scatter turns the pieces first; the column is put back as it was.
    const std::vector<int> turns{1, 1};
    const auto placed = scatterOnGrid(grid, pieces, &turns);
    EXPECT_TRUE(placed[1]);
    EXPECT_FALSE(placed[0]);
    EXPECT_EQ(pieces[0].cellPos, before[0].cellPos);
    EXPECT_EQ(pieces[0].offsets, before[0].offsets);
    EXPECT_EQ(pieces[0].rotation, 0);
    EXPECT_EQ(pieces[1].rotation, 1);
    // Its cells are counted: every row of column 6 is covered once, rows 0..2 included.
    for (int r = 0; r < kRows; ++r) EXPECT_EQ(grid.coverAt({6, r}), 1) << r;
    EXPECT_EQ(totalCover(grid), cellsInsideGrid(pieces));
    // Lifting it leaves the grid as if it had never been there.
    grid.lift(pieces[0]);
    EXPECT_EQ(totalCover(grid), 2);
}

#if defined(__GLIBC__)
TEST(PuzzleGrid, StartTurnsComeFromTheStageSeedAndRefreshRestoresThem) {
    // The game's C library generator and the replay agree on every stage.
    for (int stageNumber : {1, 57, 400}) {
        CLibraryRand game;
        EXPECT_EQ(startTurns(stageNumber, 11, game), startTurns(stageNumber, 11)) << stageNumber;
    }
    // turnToStart turns by (target - rotation + 4) mod 4: from any rotation the same start.
    const std::vector<Cell> ell = {{0, 0}, {0, 1}, {0, 2}, {1, 0}};
    std::vector<GamePiece> fresh(11, pieceAt(ell, {5, 5}));
    std::vector<GamePiece> turned = fresh;
    for (int i = 0; i < 11; ++i) rotatePiece(turned[i], i % 2 == 0, i);
    CLibraryRand rand;
    turnToStart(fresh, 57, rand);
    turnToStart(turned, 57, rand);
    const auto targets = startTurns(57, 11);
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(fresh[i].rotation, targets[i]);
        EXPECT_EQ(turned[i].rotation, targets[i]);
        EXPECT_EQ(turned[i].offsets, fresh[i].offsets);
        GamePiece expected = pieceAt(ell, {5, 5});
        turnClockwise(expected, targets[i]);
        EXPECT_EQ(fresh[i].offsets, expected.offsets);
    }
}
#endif

TEST(PuzzleGrid, OpeningLayoutTurnsSpinAndFusionPiecesOnly) {
    LevelData level;
    level.boardNumber = 1;
    for (int k = 0; k < 6; ++k) {  // six L pieces, one per column pair, pivot first
        level.cells[cellIndex(2 * k, 10)] = static_cast<std::uint8_t>(kPivotBase + k);
        level.cells[cellIndex(2 * k, 11)] = static_cast<std::uint8_t>(k);
        level.cells[cellIndex(2 * k + 1, 10)] = static_cast<std::uint8_t>(k);
    }
    const auto targets = startTurns(3, 6);
    for (int mode = 0; mode < kModeCount; ++mode) {
        const OpeningLayout o = openStage(mode, 3, level, nullptr);
        ASSERT_EQ(o.pieces.size(), 6u);
        for (int k = 0; k < 6; ++k) {
            const int expected = modeTurnsPieces(mode) ? targets[k] : 0;
            EXPECT_EQ(o.turns[k], expected);
            EXPECT_EQ(o.pieces[k].rotation, expected);
            EXPECT_TRUE(o.placed[k]);
        }
    }
}

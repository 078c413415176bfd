// The match level generator on the shipped board 999 over many seeds, where its seeds are
// drawn from, and boards on which it must give up instead of hanging.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "game/rules/StageLoader.h"
#include "tests/puzzle_rules/RulesTestSupport.h"
#include "tools/stages/lib/Polyomino.h"

using namespace tc::rules;
using namespace tc::stage;
using rules_test::boardOf;
using rules_test::rectangle;

namespace {

// The read is checked with EXPECT because gtest's ASSERT macros only work in functions that return
// void. A failed read is therefore reported, but the caller still receives a board and carries on.
BoardMask shippedMatchBoard() {
    std::ifstream in(
        std::string(TC_TEST_SOURCE_DIR) + "/assets/stages/" + boardFileName(kMatchBoard),
        std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    BoardMask board;
    EXPECT_TRUE(readBoard(bytes, board)) << "board 999 is missing from the assets";
    return board;
}

}  // namespace

TEST(MatchLevels, BoardNineNineNineGivesRoundsOfFourFiveAndSixPiecesOverManySeeds) {
    const BoardMask board = shippedMatchBoard();
    ASSERT_GT(board.boardCellCount(), 20);
    for (unsigned seed = 1; seed <= 1500; ++seed) {
        // One generator serves all three rounds, so round 1 starts from the state that round 0
        // left behind. To reproduce a failure in round 2, run rounds 0 and 1 from the same seed
        // first.
        PlatformRand rand(seed);
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " round " << round);
            const auto made = generateMatchLevel(board, round, rand);
            ASSERT_TRUE(made.has_value());
            // There is a list for every possible piece, not just the round + 4 expected ones, so a
            // piece number that is too high but still in range shows up in the check below.
            std::vector<std::vector<Cell>> cellsOf(kMaxPieces);
            for (int c = 0; c < kColumns; ++c)
                for (int r = 0; r < kRows; ++r) {
                    const std::uint8_t v = made->level.at(c, r);
                    // Every board cell is claimed, nothing off the board is.
                    ASSERT_EQ(v != kNoPiece, board.isBoardCell(c, r)) << c << "," << r;
                    if (v != kNoPiece) {
                        // A generated level carries a pivot byte in every claimed cell, not just
                        // one per piece. The check also keeps the subtraction on the next line
                        // from going negative.
                        ASSERT_GE(v, kPivotBase);
                        cellsOf[v - kPivotBase].push_back({c, r});
                    }
                }
            for (int k = 0; k < kMaxPieces; ++k) {
                // Rounds 0, 1 and 2 use 4, 5 and 6 pieces. The remaining lists must stay empty.
                if (k < round + 4) {
                    ASSERT_GE(cellsOf[k].size(), 2u) << "piece " << k;
                    ASSERT_TRUE(tc::stagetools::isConnected(cellsOf[k])) << "piece " << k;
                } else {
                    ASSERT_TRUE(cellsOf[k].empty()) << "piece " << k;
                }
            }
            ASSERT_EQ(checkLevelPieces(made->level), StageProblem::none);
        }
    }
}

TEST(MatchLevels, SeedsComeFromTheFreeListReadAsRowByRowNumbers) {
    // Free-list entries are 12r + c in column order; seed k lies within two places of entry
    // k x s (clamped), read as the cell (n mod 12, n div 12).
    const BoardMask board = shippedMatchBoard();
    std::vector<int> freeList;
    // Columns must be the outer loop, because the test below looks entries up by their position in
    // this list. Cell (0, 1) is entry 1 if column 0 is all board, yet its number is 12.
    for (int c = 0; c < kColumns; ++c)
        for (int r = 0; r < kRows; ++r)
            if (board.isBoardCell(c, r)) freeList.push_back(12 * r + c);
    const int f = static_cast<int>(freeList.size());
    for (unsigned seed = 1; seed <= 200; ++seed) {
        PlatformRand rand(seed);
        for (int round = 0; round < 3; ++round) {
            const auto made = generateMatchLevel(board, round, rand);
            ASSERT_TRUE(made.has_value());
            ASSERT_EQ(static_cast<int>(made->seeds.size()), round + 4);
            // The round + 4 seeds have round + 3 gaps between them, which is why the divisor is
            // one less than the piece count. With 62 cells in round 2, s = 62 / 5 = 12 and the
            // last seed, k = 5, lies near entry 60.
            const int s = f / (round + 3);
            for (int k = 0; k < round + 4; ++k) {
                const Cell seedCell = made->seeds[k];
                ASSERT_TRUE(board.isBoardCell(seedCell.x, seedCell.y));
                // Seeds are kept in piece order: seed k must lie on a cell that piece k owns in
                // the finished level.
                EXPECT_EQ(made->level.at(seedCell.x, seedCell.y), kPivotBase + k);
                const int number = 12 * seedCell.y + seedCell.x;
                bool near = false;
                // At the ends of the list the clamp folds several offsets onto one entry: for k =
                // 0, the offsets -2, -1 and 0 all test entry 0.
                for (int d = -2; d <= 2; ++d)
                    near |= freeList[std::clamp(k * s + d, 0, f - 1)] == number;
                EXPECT_TRUE(near) << "seed " << seed << " round " << round << " piece " << k;
            }
        }
    }
    // A 60-cell board in round 1: s = 20, so the seeds come from entries near 0, 20, 40, 59.
    const BoardMask sixty = boardOf(rectangle(0, 0, 12, 5));
    PlatformRand rand(3);
    const auto made = generateMatchLevel(sixty, 0, rand);
    ASSERT_TRUE(made.has_value());
    std::vector<int> sixtyList;
    // With five rows per column, cell (c, r) sits at position 5c + r. Position 20 is cell (4, 0)
    // with number 4, and position 59 is cell (11, 4) with number 59.
    for (int c = 0; c < kColumns; ++c)
        for (int r = 0; r < 5; ++r) sixtyList.push_back(12 * r + c);
    for (int k = 0; k < 4; ++k) {
        const auto at =
            std::find(sixtyList.begin(), sixtyList.end(), 12 * made->seeds[k].y + made->seeds[k].x);
        const int position = static_cast<int>(at - sixtyList.begin());
        EXPECT_LE(std::abs(position - std::min(20 * k, 59)), 2) << k;
    }
}

TEST(MatchLevels, TheGameAndTheReplayDrawTheSameLevels) {
#if defined(__GLIBC__)
    const BoardMask board = shippedMatchBoard();
    CLibraryRand game;
    // Both generators get the same seed once and are not reseeded between rounds. If one side made
    // an extra draw in round 0, the later rounds would be drawn from shifted values too.
    game.seedWith(99);
    PlatformRand replay(99);
    for (int round = 0; round < 3; ++round) {
        const auto a = generateMatchLevel(board, round, game);
        const auto b = generateMatchLevel(board, round, replay);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->level, b->level);
    }
#else
    GTEST_SKIP() << "the replay reproduces glibc's rand()";
#endif
}

TEST(MatchLevels, BadBoardsGiveUpInsteadOfHanging) {
    // The 6 x 5 rectangle leaves 15 such cells, enough for the four seeds of round 0, so the
    // failure comes from pieces that cannot grow and not from a lack of cells.
    std::vector<Cell> checkerboard;  // cells that touch only at corners: every piece one cell
    for (const Cell& c : rectangle(3, 10, 6, 5))
        if ((c.x + c.y) % 2 == 0) checkerboard.push_back(c);
    BoardMask empty;
    empty.offBoard.fill(true);
    struct Case {
        const char* what;
        BoardMask board;
        int round;
    };
    // Six pieces of at least two cells need twelve, so six cells cannot do. Round 8 would need 8 +
    // 4 = 12 pieces. Round -3 would ask for one piece and make round + 3, the divisor of the seed
    // step, zero.
    const Case cases[] = {
        {"no board cell", empty, 0},
        {"three cells, six pieces", boardOf({{0, 0}, {1, 0}, {2, 0}}), 2},
        {"six cells, six pieces", boardOf(rectangle(0, 0, 6, 1)), 2},
        {"single cells only", boardOf(checkerboard), 0},
        {"round beyond eleven pieces", boardOf(rectangle(0, 0, 12, 17)), 8},
        {"negative round", boardOf(rectangle(0, 0, 12, 17)), -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlatformRand rand(5);
        EXPECT_FALSE(generateMatchLevel(c.board, c.round, rand).has_value());
        PuzzleGrid grid(c.board);
        // The list starts with two pieces so that the last check means something: a failed build
        // must empty it, not leave the old pieces standing.
        std::vector<GamePiece> pieces(2);
        EXPECT_FALSE(buildMatchRound(grid, pieces, c.round, rand));
        EXPECT_TRUE(pieces.empty());
    }
    // A board with one cell cut off: the seeds that land there are thrown away, and what comes
    // out never has a one-cell piece.
    std::vector<Cell> island = rectangle(3, 10, 6, 5);
    // The rectangle ends at column 8 and row 14, so this cell touches nothing. It is entry 30, the
    // last of 31; with s = 31 / 3 = 10 only the fourth seed, near entry 30, can land on it.
    island.push_back({10, 16});
    for (unsigned seed = 1; seed <= 50; ++seed) {
        PlatformRand rand(seed);
        const auto made = generateMatchLevel(boardOf(island), 0, rand, 50);
        // Giving up is an accepted result on this board. Only the levels that do come out are
        // judged.
        if (!made) continue;
        const auto pieces = loadPieces(made->level, nullptr);
        for (const GamePiece& p : pieces) EXPECT_GE(p.offsets.size(), 2u);
    }
}

TEST(MatchLevels, ARoundStandsSolvedOnTheGridReadyToScatter) {
    const BoardMask board = shippedMatchBoard();
    // Grid and pieces are reused across rounds, so from round 1 on each build has to replace the
    // pieces that the previous round left scattered.
    PuzzleGrid grid(board);
    std::vector<GamePiece> pieces;
    PlatformRand rand(11);
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(buildMatchRound(grid, pieces, round, rand));
        ASSERT_EQ(static_cast<int>(pieces.size()), round + 4);
        // The solved state has to be checked before the scatter, which moves the pieces away from
        // their answer positions.
        EXPECT_TRUE(grid.isComplete(pieces));
        for (const GamePiece& p : pieces) EXPECT_EQ(p.answerPos, p.cellPos);
        const auto placed = scatterOnGrid(grid, pieces);
        for (bool b : placed) EXPECT_TRUE(b);
        for (const GamePiece& p : pieces)
            for (const Cell& o : p.offsets)
                EXPECT_FALSE(board.isBoardCell(p.cellPos.x + o.x, p.cellPos.y + o.y));
        EXPECT_FALSE(grid.isComplete(pieces));
    }
}

// The puzzle rules: the platform's rand(), grid geometry, pivot choice, loading, turning, the
// rotation ring, the scatter and the match level generator against a literal reading.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>

#include "game/rules/GameRules.h"

using namespace tc::rules;
using namespace tc::stage;

#if defined(__GLIBC__)
TEST(PlatformRand, ReplaysTheCLibrarySequence) {
    for (unsigned seed : {0u, 1u, 2u, 398u, 12345u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(seed);
        std::srand(seed);
        PlatformRand ours(seed);
        for (int i = 0; i < 2000; ++i) ASSERT_EQ(ours.next(), std::rand()) << "draw " << i;
    }
}

TEST(PuzzleRules, StartTurnsAreRandModFourAfterSeedingWithTheStage) {
    std::srand(57);
    std::vector<int> expected;
    for (int i = 0; i < 11; ++i) expected.push_back(std::rand() % 4);
    EXPECT_EQ(startTurns(57, 11), expected);
}
#endif

TEST(PuzzleRules, PointsMapToCellsByTruncationAndCellsToTheirCentres) {
    struct Case {
        float x, y;
        Cell cell;
    };
    const Case cases[] = {
        {11.9f, 0.0f, {0, 0}},       // trunc(-0.1) = 0: just left of the grid is still column 0
        {12.0f, -0.5f, {0, 0}},      // just below the grid is still row 0
        {468.0f, 646.0f, {12, 17}},  // the top right corner is outside the grid
        {49.9f, 37.9f, {0, 0}},     {50.0f, 38.0f, {1, 1}},
        {449.0f, 627.0f, {11, 16}}, {-30.0f, -40.0f, {-1, -1}},  // a cell further out is outside
    };
    for (const Case& c : cases) EXPECT_EQ(cellOfPoint(c.x, c.y), c.cell) << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(centreOfCell({0, 0}).x, 31.0f);
    EXPECT_FLOAT_EQ(centreOfCell({0, 0}).y, 19.0f);
    EXPECT_FLOAT_EQ(centreOfCell({11, 16}).x, 449.0f);
    EXPECT_FLOAT_EQ(centreOfCell({11, 16}).y, 627.0f);
    for (int c = 0; c < kColumns; ++c)
        for (int r = 0; r < kRows; ++r) {
            const Point p = centreOfCell({c, r});
            ASSERT_EQ(cellOfPoint(p.x, p.y), (Cell{c, r}));
        }
}

TEST(PuzzleRules, PivotChoiceTable) {
    struct Case {
        std::vector<Cell> offsets;
        int chosen;
    };
    const Case cases[] = {
        {{{0, 0}, {0, 1}, {0, 2}, {1, 0}}, 1},              // L: centre (0, 1)
        {{{0, 0}, {1, 0}}, 0},                              // centre (1 / 2 = 0, 0)
        {{{0, 0}, {-1, 0}}, 0},                             // centre (trunc(-1 / 2) = 0, 0)
        {{{-1, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, -1}}, 0},  // none at the centre: first nearest
        {{{0, 0}}, 0},
        {{{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 1},  // centre (1, 0)
        {{{0, 0}, {2, 2}, {2, 0}}, 0},          // centre (1, 1): three at distance 1.41, first wins
        {{}, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(choosePivot(c.offsets), c.chosen);
}

TEST(PuzzleRules, PivotMovesToTheCentreOfTheBoundingBox) {
    // L: offsets (0,0), (0,1), (0,2), (1,0): centre (0, 1), so the pivot moves one row up.
    GamePiece l{{{0, 0}, {0, 1}, {0, 2}, {1, 0}}, {4, 4}};
    applyPivotChoice(l);
    EXPECT_EQ(l.cellPos, (Cell{4, 5}));
    EXPECT_EQ(l.offsets, (std::vector<Cell>{{0, -1}, {0, 0}, {0, 1}, {1, -1}}));
    // Two cells: the centre rounds toward zero, and the pivot stays.
    for (const std::vector<Cell>& cells :
         {std::vector<Cell>{{0, 0}, {1, 0}}, std::vector<Cell>{{0, 0}, {-1, 0}}})
        EXPECT_EQ(choosePivot(cells), 0);
    // No cell at the centre: the first of the nearest cells wins.
    EXPECT_EQ(choosePivot({{-1, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, -1}}), 0);
}

TEST(PuzzleRules, LoadingBuildsPiecesAroundTheirPivots) {
    LevelData level;
    level.cells[cellIndex(4, 9)] = 0;
    level.cells[cellIndex(5, 9)] = 100;
    level.cells[cellIndex(5, 10)] = 0;
    const auto pieces = loadPieces(level, nullptr);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].cellPos, (Cell{5, 9}));
    EXPECT_EQ(pieces[0].offsets, (std::vector<Cell>{{-1, 0}, {0, 0}, {0, 1}}));

    // Four real pieces: the extra piece takes slot 4, around cell (2, 2).
    LevelData four;
    for (int k = 0; k < 4; ++k) four.cells[cellIndex(k, 0)] = static_cast<std::uint8_t>(100 + k);
    FakePiece single;
    single.cells[kFakeCentre] = true;
    const auto withExtra = loadPieces(four, &single);
    ASSERT_EQ(withExtra.size(), 5u);
    EXPECT_TRUE(withExtra[4].fake);
    EXPECT_EQ(withExtra[4].slot, 4);
    EXPECT_EQ(withExtra[4].cellPos, (Cell{2, 2}));
    EXPECT_EQ(withExtra[4].offsets, (std::vector<Cell>{{0, 0}}));

    // A gap in the pivots ends the pieces there, as the screen stops at the first empty slot.
    LevelData gap;
    gap.cells[cellIndex(0, 0)] = 100;
    gap.cells[cellIndex(3, 3)] = 102;
    EXPECT_EQ(loadPieces(gap, nullptr).size(), 1u);
}

TEST(PuzzleRules, TurnsGoClockwiseAroundThePivot) {
    GamePiece bar{{{0, 0}, {1, 0}, {2, 0}}, {5, 5}};
    turnClockwise(bar, 1);
    EXPECT_EQ(bar.offsets, (std::vector<Cell>{{0, 0}, {0, -1}, {0, -2}}));
    turnClockwise(bar, 3);
    EXPECT_EQ(bar.offsets, (std::vector<Cell>{{0, 0}, {1, 0}, {2, 0}}));
}

TEST(PuzzleRules, ScatterPacksFromRowThreeInItsSlotOrder) {
    std::vector<GamePiece> square{{{{0, 0}, {1, 0}, {0, 1}, {1, 1}}, {8, 8}}};
    ASSERT_EQ(scatter(square), std::vector<bool>{true});
    EXPECT_EQ(square[0].cellPos, (Cell{0, 3}));

    // Slot 1 comes before slot 0 in the order; twelve-wide bars fill a row each.
    const std::vector<Cell> rowBar = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0},  {5, 0},
                                      {6, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 0}, {11, 0}};
    std::vector<GamePiece> bars{{rowBar, {0, 9}}, {rowBar, {0, 9}}};
    scatter(bars);
    EXPECT_EQ(bars[1].cellPos, (Cell{0, 3}));
    EXPECT_EQ(bars[0].cellPos, (Cell{0, 4}));

    // A piece taller than the fourteen free rows finds no place: it lies down again where it
    // was, so slot 10, scattered after it, cannot be laid across its column.
    std::vector<GamePiece> many(11, GamePiece{rowBar, {0, 0}});
    std::vector<Cell> tall;
    for (int y = 0; y < 15; ++y) tall.push_back({0, y});
    many[0].offsets = tall;
    many[0].cellPos = {7, 2};
    const auto placed = scatter(many);
    EXPECT_FALSE(placed[0]);
    EXPECT_EQ(many[0].cellPos, (Cell{7, 2}));
    EXPECT_FALSE(placed[10]);
    EXPECT_TRUE(placed[8]);
    EXPECT_EQ(many[8].cellPos, (Cell{0, 11}));
}

namespace {

// The growth step exactly as the screen runs it: one visited list per path, copied for every
// neighbour. Slow, but the plain reading of the rule.
struct LiteralGrowth {
    const BoardMask& board;
    std::vector<bool> claimed;
    std::vector<int> value;

    bool step(float col, float row, int v, int dx, int dy, std::vector<int> visited) {
        const int c = static_cast<int>(col + dx), r = static_cast<int>(row + dy);
        if (!insideGrid(c, r)) return false;
        for (int seen : visited)
            if (seen == cellIndex(c, r)) return false;
        if (!board.isBoardCell(c, r)) return false;
        visited.push_back(cellIndex(c, r));
        if (!claimed[cellIndex(c, r)]) {
            claimed[cellIndex(c, r)] = true;
            value[cellIndex(c, r)] = v;
            return true;
        }
        const int steps[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
        for (const auto& s : steps) {
            const int nc = c + s[0], nr = r + s[1];
            if (!insideGrid(nc, nr) || !board.isBoardCell(nc, nr)) continue;
            if (claimed[cellIndex(nc, nr)]) {
                const int w = value[cellIndex(nc, nr)];
                if (w != v && w != v + 100 && v != w + 100) continue;
            }
            if (step(col, row, v, dx + s[0], dy + s[1], visited)) return true;
        }
        return false;
    }
};

MatchLevel literalMatchLevel(const BoardMask& board, int rounds, PlatformRand& rand) {
    std::vector<int> freeCells;
    for (int c = 0; c < kColumns; ++c)
        for (int r = 0; r < kRows; ++r)
            if (board.isBoardCell(c, r)) freeCells.push_back(12 * r + c);
    const int f = static_cast<int>(freeCells.size()), n = rounds + 4, s = f / (rounds + 3);
    for (int attempt = 1;; ++attempt) {
        LiteralGrowth g{board, std::vector<bool>(kCellCount), std::vector<int>(kCellCount, 99)};
        std::vector<std::pair<Cell, int>> seeds;
        for (int k = 0; k < n; ++k) {
            for (;;) {
                const int r = rand.next();
                const int d = rand.next() % 3;
                const int index = std::clamp(r % 2 ? k * s - d : k * s + d, 0, f - 1);
                const int c = freeCells[index] % 12, row = freeCells[index] / 12;
                if (g.claimed[cellIndex(c, row)]) continue;
                g.claimed[cellIndex(c, row)] = true;
                g.value[cellIndex(c, row)] = k + 100;
                seeds.push_back({{c, row}, k + 100});
                break;
            }
        }
        for (const auto& [cell, v] : seeds) g.step(float(cell.x), float(cell.y), v, 0, 0, {});
        while (!seeds.empty()) {
            const int i = rand.next() % static_cast<int>(seeds.size());
            if (!g.step(float(seeds[i].first.x), float(seeds[i].first.y), seeds[i].second, 0, 0,
                        {}))
                seeds.erase(seeds.begin() + i);
        }
        MatchLevel out;
        int counts[11] = {};
        for (int i = 0; i < kCellCount; ++i) {
            out.level.cells[i] = static_cast<std::uint8_t>(g.value[i]);
            if (g.value[i] >= 100) ++counts[g.value[i] - 100];
        }
        if (std::find(std::begin(counts), std::end(counts), 1) != std::end(counts)) continue;
        out.attempts = attempt;
        return out;
    }
}

BoardMask boardOf(const std::vector<Cell>& cells) {
    BoardMask b;
    b.offBoard.fill(true);
    for (const Cell& c : cells) b.offBoard[cellIndex(c.x, c.y)] = false;
    return b;
}

}  // namespace

TEST(MatchLevels, SharedVisitedListFindsWhatThePerPathListFinds) {
    // The match board and a ring around a hole: the same levels, draw for draw.
    std::vector<Cell> rect, ring;
    for (int c = 3; c <= 8; ++c)
        for (int r = 10; r <= 14; ++r) {
            rect.push_back({c, r});
            if (!(c >= 5 && c <= 6 && r >= 11 && r <= 13)) ring.push_back({c, r});
        }
    for (const auto& cells : {rect, ring}) {
        const BoardMask board = boardOf(cells);
        for (unsigned seed = 1; seed <= 40; ++seed) {
            for (int round = 0; round < 3; ++round) {
                PlatformRand a(seed * 31 + round), b(seed * 31 + round);
                const auto ours = generateMatchLevel(board, round, a);
                const MatchLevel literal = literalMatchLevel(board, round, b);
                ASSERT_TRUE(ours.has_value());
                ASSERT_EQ(ours->level, literal.level) << "seed " << seed << " round " << round;
                EXPECT_EQ(ours->attempts, literal.attempts);
                EXPECT_EQ(a.next(), b.next());
            }
        }
    }
}

TEST(MatchLevels, RoundsHaveFourFiveAndSixPiecesCoveringTheBoard) {
    std::vector<Cell> cells;
    for (int c = 3; c <= 8; ++c)
        for (int r = 10; r <= 14; ++r) cells.push_back({c, r});
    const BoardMask board = boardOf(cells);
    PlatformRand rand(7);
    for (int round = 0; round < 3; ++round) {
        const auto made = generateMatchLevel(board, round, rand);
        ASSERT_TRUE(made.has_value());
        std::set<int> pieces;
        for (int c = 0; c < kColumns; ++c)
            for (int r = 0; r < kRows; ++r) {
                const std::uint8_t v = made->level.at(c, r);
                EXPECT_EQ(v != kNoPiece, board.isBoardCell(c, r)) << c << "," << r;
                if (v != kNoPiece) pieces.insert(v);
            }
        EXPECT_EQ(static_cast<int>(pieces.size()), round + 4);
    }
    // A board too small for its seeds gives up instead of looping.
    const BoardMask tiny = boardOf({{0, 0}, {1, 0}, {2, 0}});
    PlatformRand r2(1);
    EXPECT_FALSE(generateMatchLevel(tiny, 2, r2, 5).has_value());
}

TEST(PuzzleRules, ScatterTakesTheSlotsInItsFixedOrder) {
    // Eleven single cells: the n-th slot of the order lands on column n of row 3.
    std::vector<GamePiece> singles;
    for (int slot = 0; slot < kMaxPieces; ++slot) {
        GamePiece p{{{0, 0}}, {slot, 0}};
        p.slot = slot;
        singles.push_back(p);
    }
    const auto placed = scatter(singles);
    const int order[] = {9, 3, 6, 7, 1, 4, 5, 2, 8, 0, 10};
    for (int n = 0; n < kMaxPieces; ++n) {
        EXPECT_TRUE(placed[order[n]]);
        EXPECT_EQ(singles[order[n]].cellPos, (Cell{n, 3})) << "slot " << order[n];
    }
    // Rows 0..2 stay free of every cell, not only of pivots: a bar hanging down from its
    // pivot stands with its lowest cell on row 3.
    std::vector<GamePiece> hanging{GamePiece{{{0, 0}, {0, -1}, {0, -2}}, {9, 9}}};
    scatter(hanging);
    EXPECT_EQ(hanging[0].cellPos, (Cell{0, 5}));

    // With fewer pieces the order skips the slots that are not there.
    std::vector<GamePiece> three(singles.begin(), singles.begin() + 3);
    scatter(three);
    EXPECT_EQ(three[1].cellPos, (Cell{0, 3}));
    EXPECT_EQ(three[2].cellPos, (Cell{1, 3}));
    EXPECT_EQ(three[0].cellPos, (Cell{2, 3}));
}

TEST(PuzzleRules, RotateBlockKeepsRotationInZeroToThree) {
    const std::vector<Cell> bar = {{0, 0}, {1, 0}, {2, 0}};
    GamePiece p{bar, {5, 5}};
    rotatePiece(p, true, 1);
    EXPECT_EQ(p.offsets, (std::vector<Cell>{{0, 0}, {0, -1}, {0, -2}}));
    EXPECT_EQ(p.rotation, 1);

    GamePiece q{bar, {5, 5}};
    rotatePiece(q, false, 1);
    EXPECT_EQ(q.offsets, (std::vector<Cell>{{0, 0}, {0, 1}, {0, 2}}));
    EXPECT_EQ(q.rotation, 3);

    GamePiece r{bar, {5, 5}};
    for (int i = 0; i < 4; ++i) rotatePiece(r, true, 1);
    EXPECT_EQ(r.offsets, bar);
    EXPECT_EQ(r.rotation, 0);
    rotatePiece(r, false, 2);
    rotatePiece(r, true, 7);  // seven clockwise: three
    EXPECT_EQ(r.rotation, 1);
    EXPECT_EQ(r.offsets, p.offsets);

    for (int n : {0, -1, -5}) {
        GamePiece s{bar, {5, 5}};
        s.rotation = 2;
        rotatePiece(s, true, n);
        EXPECT_EQ(s.offsets, bar);
        EXPECT_EQ(s.rotation, 2);
    }
}

TEST(PuzzleRules, RingDragsRoundToQuarterTurns) {
    struct Case {
        float angle;
        bool clockwise;
        int quarterTurns;
    };
    const Case cases[] = {
        {44, true, 0},
        {46, true, 1},
        {-100, false, 1},
        {135, true, 2},
        {320, true, 0},
        {400, true, 0},
        {0, true, 0},
        {45.9f, true, 0},
        {134, true, 1},
        {224, true, 2},
        {225, true, 3},
        {314, true, 3},
        {315, true, 0},
        {-0.5f, false, 0},
        {-46, false, 1},
        {-270, false, 3},
        {766, true, 1},
        {3646, true, 1},
        {-std::numeric_limits<float>::infinity(), false, 0},
    };
    for (const Case& c : cases) {
        const RingTurn t = ringTurn(c.angle);
        EXPECT_EQ(t.clockwise, c.clockwise) << c.angle;
        EXPECT_EQ(t.quarterTurns, c.quarterTurns) << c.angle;
    }
    EXPECT_EQ(ringTurn(std::numeric_limits<float>::quiet_NaN()).quarterTurns, 0);
}

TEST(PuzzleRules, RingStepsWrapIntoPlusMinus180) {
    struct Case {
        float a1, a2, delta;
    };
    const Case cases[] = {
        {179, -179, 2},   // clockwise through the bottom of the ring
        {-179, 179, -2},  // and back
        {10, 20, 10},    {20, 10, -10},    {0, 180, 180},
        {0, -180, -180}, {-90, 120, -150},  // 210 is 150 the other way
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(wrapRingDelta(c.a1, c.a2), c.delta);
    // A whole turn clockwise in steps of 30 sums to 360, whatever side the steps cross.
    float total = 0;
    for (int step = 0; step < 12; ++step) {
        const float a1 = static_cast<float>(std::remainder(30.0 * step, 360.0));
        const float a2 = static_cast<float>(std::remainder(30.0 * (step + 1), 360.0));
        total += wrapRingDelta(a1, a2);
    }
    EXPECT_FLOAT_EQ(total, 360.0f);
}

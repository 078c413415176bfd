// The exact-cover search: known counts, the three turning rules, limits, optional pieces and
// both board layouts.
#include <gtest/gtest.h>

#include <stdexcept>

#include "tools/stages/lib/ExactCover.h"
#include "tools/stages/lib/Pentominoes.h"

using namespace tc::stagetools;

namespace {

std::vector<Cell> rectangle(int w, int h, int x0 = 0, int y0 = 0) {
    std::vector<Cell> cells;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) cells.push_back({x0 + x, y0 + y});
    return cells;
}

const Shape kDomino = {{0, 0}, {1, 0}};
const Shape kL = {{0, 0}, {1, 0}, {0, 1}};  // L tromino
const Shape kLTetromino = {{0, 0}, {1, 0}, {0, 1}, {0, 2}};

}  // namespace

TEST(StagePolyomino, OrientationCountsFollowTheRule) {
    const CoverProblem p = pentominoRectangle(10, 6);
    int mirrored = 0, turned = 0, fixed = 0;
    for (const PieceType& t : p.pieces) {
        mirrored += static_cast<int>(orientations(t.shape, Turns::quarterAndMirror).size());
        turned += static_cast<int>(orientations(t.shape, Turns::quarter).size());
        fixed += static_cast<int>(orientations(t.shape, Turns::none).size());
    }
    EXPECT_EQ(mirrored, 63);
    EXPECT_EQ(turned, 41);
    EXPECT_EQ(fixed, 12);
}

TEST(StagePolyomino, QuarterTurnIsClockwiseWithYUp) {
    // The game turns (x, y) into (y, -x): a bar pointing right points down after one turn.
    EXPECT_EQ(turnedClockwise({{0, 0}, {1, 0}, {2, 0}}), normalized({{0, 0}, {0, -1}, {0, -2}}));
    // An L with its foot to the right gets its foot pointing down.
    EXPECT_EQ(turnedClockwise(kLTetromino), normalized({{0, 0}, {0, -1}, {1, 0}, {2, 0}}));
}

TEST(StageSolver, PentominoRectanglesGiveTheKnownCounts) {
    struct Case {
        int w, h;
        std::uint64_t all, distinct;
    };
    for (const Case& c : {Case{20, 3, 8, 2}, Case{15, 4, 1472, 368}, Case{12, 5, 4040, 1010},
                          Case{10, 6, 9356, 2339}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const RectangleCount quarter = countPentominoRectangleBySymmetry(c.w, c.h);
        EXPECT_EQ(quarter.all, c.all);
        EXPECT_EQ(quarter.upToSymmetry, c.distinct);
    }
    // The plain search agrees with the one that uses symmetry.
    const RectangleCount plain = countPentominoRectangle(15, 4);
    EXPECT_EQ(plain.all, 1472u);
    EXPECT_EQ(plain.upToSymmetry, 368u);
}

TEST(StageSolver, SaysWhetherItStoppedAtTheLimit) {
    const CoverProblem p = pentominoRectangle(20, 3);
    CoverSolver solver(p);
    const CoverResult limited = solver.solve(3);
    EXPECT_EQ(limited.solutions, 3u);
    EXPECT_FALSE(limited.complete);
    const CoverResult all = solver.solve(0);
    EXPECT_EQ(all.solutions, 8u);
    EXPECT_TRUE(all.complete);
    EXPECT_GT(all.nodes, limited.nodes);
    // A limit above the count still completes.
    EXPECT_TRUE(solver.solve(100).complete);
}

TEST(StageSolver, TurningRulesDecideWhatFits) {
    // An L tromino whose foot points left can only be covered by a turned L.
    const std::vector<Cell> leftFoot = {{1, 0}, {0, 0}, {1, 1}};
    CoverProblem p{leftFoot, {{kL, 1, true, {}}}, Turns::none};
    EXPECT_EQ(countCovers(p).solutions, 0u);
    p.turns = Turns::quarter;
    EXPECT_EQ(countCovers(p).solutions, 1u);

    // The mirror image of an L tetromino is no turn of it.
    const std::vector<Cell> mirrorL = {{0, 0}, {1, 0}, {1, 1}, {1, 2}};
    CoverProblem q{mirrorL, {{kLTetromino, 1, true, {}}}, Turns::quarter};
    EXPECT_EQ(countCovers(q).solutions, 0u);
    q.turns = Turns::quarterAndMirror;
    EXPECT_EQ(countCovers(q).solutions, 1u);
}

TEST(StageSolver, IdenticalPiecesCountOnceAndOptionalPiecesMayStayOut) {
    // Two dominoes on a 2 x 2 square: side by side or stacked, not four ways.
    CoverProblem p{rectangle(2, 2), {{kDomino, 2, true, {}}}, Turns::quarter};
    EXPECT_EQ(countCovers(p).solutions, 2u);

    // Three dominoes for four cells: with all required there is no cover, with all optional
    // the two ways above.
    p.pieces = {{kDomino, 3, true, {}}};
    EXPECT_EQ(countCovers(p).solutions, 0u);
    p.pieces = {{kDomino, 3, false, {}}};
    EXPECT_EQ(countCovers(p).solutions, 2u);

    // A required L tromino on a 2 x 2 square leaves one cell that no domino fills.
    p.pieces = {{kDomino, 2, false, {}}, {kL, 1, true, {}}};
    EXPECT_EQ(countCovers(p).solutions, 0u);
}

TEST(StageSolver, WorksOnWideBoxesAndScatteredBoards) {
    // 12 x 10 needs the 128-bit layout; thirty 2 x 2 squares fill it one way only.
    const Shape square = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    CoverProblem wide{rectangle(12, 10), {{square, 30, true, {}}}, Turns::none};
    const CoverResult r = countCovers(wide);
    EXPECT_EQ(r.solutions, 1u);
    EXPECT_TRUE(r.complete);

    // Two far-apart pairs of cells: a bounding box too big for bits per box cell.
    CoverProblem apart{
        {{0, 0}, {1, 0}, {100, 100}, {101, 100}}, {{kDomino, 2, true, {}}}, Turns::none};
    EXPECT_EQ(countCovers(apart).solutions, 1u);
    apart.pieces[0].count = 1;
    EXPECT_EQ(countCovers(apart).solutions, 0u);
}

TEST(StageSolver, SolutionsListTheCellsOfEveryPiece) {
    CoverProblem p{rectangle(3, 1), {{kDomino, 1, true, {}}, {{{0, 0}}, 1, true, {}}}, Turns::none};
    CoverSolver solver(p);
    std::vector<std::vector<PlacedPiece>> found;
    solver.solve(0, [&](const std::vector<PlacedPiece>& placed) {
        found.push_back(placed);
        return true;
    });
    ASSERT_EQ(found.size(), 2u);
    for (const auto& solution : found) {
        int cells = 0;
        for (const PlacedPiece& piece : solution) {
            cells += static_cast<int>(piece.cells.size());
            EXPECT_EQ(piece.cells.size(), p.pieces[piece.type].shape.size());
        }
        EXPECT_EQ(cells, 3);
    }
    // A sink that says stop ends the search there.
    const CoverResult r = solver.solve(0, [](const std::vector<PlacedPiece>&) { return false; });
    EXPECT_EQ(r.solutions, 1u);
    EXPECT_FALSE(r.complete);
}

TEST(StageSolver, RefusesBoardsItCannotHold) {
    CoverProblem big{rectangle(13, 10), {{kDomino, 65, true, {}}}, Turns::none};
    EXPECT_THROW(CoverSolver{big}, std::invalid_argument);
    CoverProblem empty{rectangle(2, 1), {{{}, 1, true, {}}}, Turns::none};
    EXPECT_THROW(CoverSolver{empty}, std::invalid_argument);
}

TEST(StageSolver, AnswersAtOnceWhenNoChoiceOfPiecesHasTheBoardsArea) {
    CoverProblem pentominoes = pentominoRectangle(10, 6);
    CoverProblem elevenOnSixty = pentominoes;  // 55 cells of pieces on 60 board cells
    elevenOnSixty.pieces.pop_back();
    CoverProblem twelveOnFiftyFive = pentominoes;  // 60 cells of pieces on 55 board cells
    twelveOnFiftyFive.board = rectangle(11, 5);
    // Optional pieces of 2 and 4 cells add up to even sizes only; the board has 7 cells.
    CoverProblem evenOnly{
        rectangle(7, 1),
        {{kDomino, 2, false, {}}, {{{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 1, false, {}}},
        Turns::none};
    // The required pieces alone are larger than the board.
    CoverProblem owedTooMuch{
        rectangle(3, 1), {{kDomino, 2, true, {}}, {{{0, 0}}, 1, false, {}}}, Turns::none};
    for (const CoverProblem* p : {&elevenOnSixty, &twelveOnFiftyFive, &evenOnly, &owedTooMuch}) {
        const CoverResult r = countCovers(*p);
        EXPECT_EQ(r.solutions, 0u);
        EXPECT_TRUE(r.complete);
        EXPECT_EQ(r.nodes, 0u);
    }
    // With a choice that adds up, optional pieces still cover: the 4-cell bar and a domino.
    evenOnly.board = rectangle(6, 1);
    EXPECT_EQ(countCovers(evenOnly).solutions, 2u);
}

TEST(StageSolver, TurnsBackFromPartsThePiecesLeftCannotFill) {
    // Two corridors of seven cells, two 4-cell bars and a 6-cell bar: the areas match, but no
    // choice of the bars has seven cells.
    std::vector<Cell> rooms = rectangle(7, 1);
    for (const Cell& c : rectangle(7, 1, 0, 2)) rooms.push_back(c);
    const Shape bar = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    const Shape longBar = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}};
    CoverProblem twoRooms{rooms, {{bar, 2, true, {}}, {longBar, 1, true, {}}}, Turns::quarter};

    // Mixed sizes on a ragged board, with every piece optional as in trick stages.
    std::vector<Cell> ragged = rectangle(5, 4);
    for (const Cell& c : rectangle(2, 3, 5, 1)) ragged.push_back(c);
    CoverProblem optional{ragged,
                          {{kL, 2, false, {}},
                           {kLTetromino, 2, false, {}},
                           {{{0, 0}, {1, 0}, {1, 1}, {2, 1}}, 1, false, {}},
                           {bar, 1, false, {}},
                           {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}, 1, false, {}}},
                          Turns::quarter};

    struct Case {
        const char* name;
        CoverProblem problem;
        bool mustSave;  // the pruning must save nodes here
    };
    for (const Case& c :
         {Case{"20x3 pentominoes", pentominoRectangle(20, 3), true},
          Case{"15x4 pentominoes", pentominoRectangle(15, 4), true},
          Case{"two rooms", twoRooms, true}, Case{"optional pieces", optional, false}}) {
        SCOPED_TRACE(c.name);
        CoverProblem plain = c.problem;
        plain.pruneSplits = false;
        const CoverResult pruned = countCovers(c.problem), full = countCovers(plain);
        EXPECT_EQ(pruned.solutions, full.solutions);
        EXPECT_TRUE(pruned.complete);
        EXPECT_LE(pruned.nodes, full.nodes);
        if (c.mustSave) {
            EXPECT_LT(pruned.nodes, full.nodes);
        }
    }
    EXPECT_EQ(countCovers(twoRooms).nodes, 0u);
    EXPECT_GT(countCovers(optional).solutions, 0u);
}

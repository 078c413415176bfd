// The puzzle screen draws its model and nothing else: whichever way the board changes (a drag,
// a ring turn, the keys, a hint, a refresh), every piece and its shadow stand where the model
// says, show its turn and its cells, and the grid's cover counts are exactly the cells of the
// pieces lying on it.
#include <array>
#include <cmath>
#include <functional>
#include <string>

#include "PuzzleSupport.h"
#include "game/format/StageFormat.h"
#include "game/rules/GameRules.h"

using namespace puzzle_test;
using tc::GameScene;

namespace {

eng::Vec2 vec(tc::rules::Cell c) {
    return {float(c.x), float(c.y)};
}

class BoardModel : public PuzzleTest {
protected:
    // Every piece is down (no touch held): what the nodes and the cell records show against
    // the model the screen keeps.
    void expectDrawnAsModel(const GameScene* gs) {
        std::array<int, tc::stage::kCellCount> cover{};
        for (int slot = 0; slot < gs->usedSlots(); ++slot) {
            SCOPED_TRACE("slot " + std::to_string(slot));
            const tc::rules::GamePiece* m = gs->pieceModel(slot);
            ASSERT_TRUE(m);
            const tc::BlockNode* piece = gs->piece(slot);
            const tc::BlockNode* shadow = gs->shadow(slot);
            EXPECT_EQ(piece->cellPos, vec(m->cellPos));
            EXPECT_EQ(piece->answerPos, vec(m->answerPos));
            EXPECT_EQ(piece->rotation, m->rotation);
            EXPECT_EQ(shadow->rotation, m->rotation);
            EXPECT_EQ(piece->fake, m->fake);
            EXPECT_EQ(piece->straddling, m->straddling);
            EXPECT_EQ(piece->getPosition(), centre(m->cellPos.x, m->cellPos.y));
            EXPECT_EQ(gs->piecePosition(slot), piece->getPosition());
            // A piece that is down has its shadow under it.
            EXPECT_EQ(shadow->cellPos, piece->cellPos);
            EXPECT_EQ(shadow->getPosition(), piece->getPosition());
            auto cells = piece->cellsTagged(tc::Block::kPieceTag);
            auto shades = shadow->cellsTagged(tc::Block::kShadowTag);
            ASSERT_EQ(cells.size(), m->offsets.size());
            ASSERT_EQ(shades.size(), m->offsets.size());
            for (std::size_t i = 0; i < cells.size(); ++i) {
                eng::Vec2 offset = vec(m->offsets[i]);
                for (const tc::Block* b : {cells[i], shades[i]}) {
                    EXPECT_EQ(b->cellOffset, offset);
                    EXPECT_EQ(b->getPosition(), offset * 38.0f);
                    EXPECT_FLOAT_EQ(b->getRotation(), 90.0f * float(m->rotation));
                }
                int c = m->cellPos.x + m->offsets[i].x, r = m->cellPos.y + m->offsets[i].y;
                if (tc::stage::insideGrid(c, r)) ++cover[tc::stage::cellIndex(c, r)];
            }
        }
        for (int c = 0; c < GameScene::kColumns; ++c)
            for (int r = 0; r < GameScene::kRows; ++r) {
                EXPECT_EQ(gs->cell(c, r).coverCount, cover[tc::stage::cellIndex(c, r)])
                    << "cell " << c << ", " << r;
                EXPECT_EQ(gs->coverAt(c, r), gs->cell(c, r).coverCount);
                EXPECT_EQ(gs->cell(c, r).offBoard, !gs->isBoardCell(c, r));
            }
    }

    // A cell where the piece could lie with nothing under it, away from where it is.
    static bool freePlaceFor(const GameScene* gs, int slot, tc::rules::Cell& out) {
        const tc::rules::GamePiece* m = gs->pieceModel(slot);
        for (int r = 2; r < GameScene::kRows; ++r)
            for (int c = 0; c < GameScene::kColumns; ++c) {
                if (c == m->cellPos.x && r == m->cellPos.y) continue;
                bool fits = true;
                for (const tc::rules::Cell& o : m->offsets) {
                    int x = c + o.x, y = r + o.y;
                    // The piece's own cells count as free: it is lifted while it moves.
                    bool own = false;
                    for (const tc::rules::Cell& k : m->offsets)
                        own = own || (m->cellPos.x + k.x == x && m->cellPos.y + k.y == y);
                    fits = fits && tc::stage::insideGrid(x, y) && (own || gs->coverAt(x, y) == 0);
                }
                if (fits) {
                    out = {c, r};
                    return true;
                }
            }
        return false;
    }

    void ringQuarterTurn(GameScene* gs) {
        eng::Vec2 c = gs->rotateRing()->getPosition();
        eng::Vec2 p = c + eng::Vec2(0, 68);
        harness().touchDown(0, p.x, p.y);
        for (int i = 1; i <= 18; ++i) {
            float a = 5.0f * float(i) * 3.14159265f / 180;
            p = c + eng::Vec2(std::sin(a), std::cos(a)) * 68.0f;
            harness().touchMove(0, p.x, p.y);
            harness().step();
        }
        harness().touchUp(0, p.x, p.y);
    }
};

}  // namespace

TEST_F(BoardModel, EveryWayTheBoardChangesIsDrawnAsTheModelSays) {
    GameScene* gs = open(3, 17);  // spin: pieces start turned and the ring turns them
    ASSERT_TRUE(gs);
    ASSERT_GE(gs->usedSlots(), 2);
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    int moved = 0;
    const Step steps[] = {
        {"opened", [] {}},
        {"dragged",
         [&] {
             tc::rules::Cell to;
             ASSERT_TRUE(freePlaceFor(gs, moved, to));
             dragPieceTo(gs, moved, to.x, to.y);
             harness().step();
             EXPECT_EQ(gs->pieceModel(moved)->cellPos, to);
         }},
        {"turned with the ring",
         [&] {
             int before = gs->pieceModel(moved)->rotation;
             ASSERT_TRUE(gs->rotateRing()->isVisible());
             ringQuarterTurn(gs);
             EXPECT_EQ(gs->pieceModel(moved)->rotation, (before + 1) % 4);
         }},
        {"moved with the keys",
         [&] {
             // Tab chooses slot 0; an arrow picks it up and moves it, Enter puts it down.
             harness().pressKey(eng::KeyCode::Tab);
             harness().step();
             harness().pressKey(eng::KeyCode::Up);
             harness().step();
             harness().pressKey(eng::KeyCode::Enter);
             harness().step();
         }},
        {"hinted", [&] { EXPECT_TRUE(gs->itemHint()); }},
        {"refreshed",
         [&] {
             harness().tap(gs->refreshButton()->getPosition());
             harness().step();
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        if (HasFatalFailure()) return;
        expectDrawnAsModel(gs);
    }
}

TEST_F(BoardModel, MovingAPieceByHandKeepsTheCountsOfBothPlaces) {
    GameScene* gs = open(0, 1);
    ASSERT_TRUE(gs);
    const tc::rules::GamePiece* m = gs->pieceModel(0);
    ASSERT_TRUE(m);
    tc::rules::Cell from = m->cellPos, to;
    ASSERT_TRUE(freePlaceFor(gs, 0, to));
    gs->movePieceTo(0, vec(to));
    EXPECT_EQ(gs->pieceModel(0)->cellPos, to);
    for (const tc::rules::Cell& o : gs->pieceModel(0)->offsets)
        EXPECT_EQ(gs->coverAt(to.x + o.x, to.y + o.y), 1);
    expectDrawnAsModel(gs);
    // Back where it came from, nothing is left counted at the place it left.
    gs->movePieceTo(0, vec(from));
    expectDrawnAsModel(gs);
    // An empty slot and one past the end move nothing and say there is no piece.
    int empty = gs->usedSlots();
    gs->movePieceTo(empty, {0, 0});
    gs->movePieceTo(99, {0, 0});
    EXPECT_EQ(gs->pieceModel(empty), nullptr);
    EXPECT_EQ(gs->pieceModel(-1), nullptr);
    expectDrawnAsModel(gs);
}

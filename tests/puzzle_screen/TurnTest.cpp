// Spin and fusion: the start orientations, the ring that follows the piece, and ring drags
// rounded to quarter turns.
#include <cmath>

#include "PuzzleSupport.h"
#include "game/rules/GameRules.h"

using namespace puzzle_test;
using tc::GameScene;

namespace {

class Turning : public PuzzleTest {
protected:
    // A ring drag around the ring's centre from straight up through `degrees`.
    void ringDrag(GameScene* gs, float degrees) {
        eng::Vec2 c = gs->rotateRing()->getPosition();
        auto at = [&](float a) {
            float r = a * 3.14159265f / 180;
            return c + eng::Vec2(std::sin(r), std::cos(r)) * 68.0f;
        };
        eng::Vec2 p = at(0);
        harness().touchDown(0, p.x, p.y);
        int steps = std::max(1, int(std::ceil(std::fabs(degrees) / 5)));
        for (int i = 1; i <= steps; ++i) {
            p = at(degrees * float(i) / float(steps));
            harness().touchMove(0, p.x, p.y);
            harness().step();
        }
        harness().touchUp(0, p.x, p.y);
    }
    static std::vector<eng::Vec2> offsets(const tc::BlockNode* node, int tag) {
        std::vector<eng::Vec2> out;
        for (const tc::Block* b : node->cellsTagged(tag)) out.push_back(b->cellOffset);
        return out;
    }
};

}  // namespace

TEST_F(Turning, PiecesStartInTheStagesOwnOrientationsAndRefreshRestoresThem) {
    for (int mode : {3, 5}) {
        SCOPED_TRACE(mode);
        GameScene* gs = open(mode, 17);
        ASSERT_TRUE(gs);
        std::vector<int> turns = tc::rules::startTurns(17, gs->usedSlots());
        bool someTurned = false;
        for (int s = 0; s < gs->usedSlots(); ++s) {
            EXPECT_EQ(gs->piece(s)->rotation, turns[s]) << "slot " << s;
            EXPECT_EQ(gs->shadow(s)->rotation, turns[s]);
            EXPECT_EQ(offsets(gs->piece(s), tc::Block::kPieceTag),
                      offsets(gs->shadow(s), tc::Block::kShadowTag));
            for (const tc::Block* b : gs->piece(s)->cellsTagged(tc::Block::kPieceTag))
                EXPECT_FLOAT_EQ(b->getRotation(), 90.0f * float(turns[s]));
            someTurned = someTurned || turns[s] != 0;
        }
        EXPECT_TRUE(someTurned);
        std::vector<std::vector<eng::Vec2>> before;
        for (int s = 0; s < gs->usedSlots(); ++s)
            before.push_back(offsets(gs->piece(s), tc::Block::kPieceTag));
        harness().tap(gs->refreshButton()->getPosition());
        for (int s = 0; s < gs->usedSlots(); ++s) {
            EXPECT_EQ(gs->piece(s)->rotation, turns[s]);
            EXPECT_EQ(offsets(gs->piece(s), tc::Block::kPieceTag), before[s]);
        }
    }
    // Other modes never turn.
    GameScene* classic = open(0, 17);
    ASSERT_TRUE(classic);
    for (int s = 0; s < classic->usedSlots(); ++s) EXPECT_EQ(classic->piece(s)->rotation, 0);
    EXPECT_FALSE(classic->rotateRing()->isVisible());
}

TEST_F(Turning, RingDragsRoundToQuarterTurns) {
    struct Case {
        float degrees;
        int quarterTurnsClockwise;  // change of rotation, mod 4
    };
    const Case cases[] = {{44, 0},  {46, 1},  {-100, 3}, {135, 2}, {320, 0},
                          {400, 0}, {-46, 3}, {230, 3},  {90, 1}};
    GameScene* gs = open(3, 2);
    ASSERT_TRUE(gs);
    tc::BlockNode* piece = gs->piece(0);
    // A tap picks the piece up and puts it down where it was: the ring comes to it.
    harness().tap(cellPoint(piece));
    ASSERT_TRUE(gs->rotateRing()->isVisible());
    EXPECT_EQ(gs->rotateRing()->getPosition(), piece->getPosition());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        int before = piece->rotation;
        auto cellsBefore = offsets(piece, tc::Block::kPieceTag);
        // A little past the whole degree: positions and angles are floats.
        ringDrag(gs, c.degrees + std::copysign(0.4f, c.degrees));
        EXPECT_EQ(piece->rotation, (before + c.quarterTurnsClockwise) % 4);
        EXPECT_EQ(gs->shadow(0)->rotation, piece->rotation);
        EXPECT_FLOAT_EQ(piece->getRotation(), 0);
        EXPECT_FLOAT_EQ(gs->rotateRing()->getRotation(), 0);
        EXPECT_FLOAT_EQ(gs->rotateAngle(), 0);
        EXPECT_EQ(gs->rotatingPiece(), 0);
        // The turned piece is down again and counts where its cells now are.
        for (auto [col, row] : cellsOf(piece))
            if (col >= 0 && col < 12 && row >= 0 && row < 17) {
                EXPECT_GE(gs->cell(col, row).coverCount, 1);
            }
        if (c.quarterTurnsClockwise == 0) {
            EXPECT_EQ(offsets(piece, tc::Block::kPieceTag), cellsBefore);
        }
    }
    // While the ring is dragged the piece, its shadow and the ring turn on screen together.
    eng::Vec2 centre = gs->rotateRing()->getPosition();
    harness().touchDown(0, centre.x, centre.y + 68);
    harness().touchMove(0, centre.x + 68, centre.y);
    harness().step();
    EXPECT_NEAR(gs->rotateAngle(), 90, 0.01);
    EXPECT_NEAR(piece->getRotation(), 90, 0.01);
    EXPECT_NEAR(gs->shadow(0)->getRotation(), 90, 0.01);
    EXPECT_NEAR(gs->rotateRing()->getRotation(), 90, 0.01);
    // Through the bottom of the ring the angle keeps growing.
    harness().touchMove(0, centre.x + 1, centre.y - 68);
    harness().touchMove(0, centre.x - 1, centre.y - 68);
    EXPECT_GT(gs->rotateAngle(), 180);
    harness().touchUp(0, centre.x - 1, centre.y - 68);

    // Touching the background puts the ring away and ends turning.
    harness().tap(240, 760);
    EXPECT_EQ(gs->rotatingPiece(), 99);
    EXPECT_FALSE(gs->rotateRing()->isVisible());
    EXPECT_EQ(gs->rotateRing()->getPosition(), eng::Vec2(-400, -400));
}

// What the puzzle screen looks like: a classic stage as it opens, a spin stage with the ring
// on a piece, a trick stage with its extra piece, compared with the goldens.
#include "PuzzleSupport.h"
#include "game/text/StringUtil.h"

using namespace puzzle_test;

namespace {
// The mode's name on its plate comes from the text table, as the game loads it at launch.
class PuzzleLooks : public PuzzleTest {
protected:
    void SetUp() override {
        PuzzleTest::SetUp();
        ASSERT_TRUE(tc::StringUtil::Instance()->loadTxt("en"));
    }
};
}  // namespace

TEST_F(PuzzleLooks, ClassicStageAsItOpens) {
    ASSERT_TRUE(open(0, 25));
    harness().step();
    EXPECT_TRUE(eng::test::goldenMatch(harness(), "puzzle_classic_25.png"));
}

TEST_F(PuzzleLooks, SpinStageWithTheRingOnAPiece) {
    tc::GameScene* gs = open(3, 12);
    ASSERT_TRUE(gs);
    harness().tap(cellPoint(gs->piece(1)));
    harness().step();
    ASSERT_TRUE(gs->rotateRing()->isVisible());
    EXPECT_TRUE(eng::test::goldenMatch(harness(), "puzzle_spin_12_ring.png"));
}

TEST_F(PuzzleLooks, TrickStageWhileAPieceIsDragged) {
    tc::GameScene* gs = open(4, 40);
    ASSERT_TRUE(gs);
    eng::Vec2 grab = cellPoint(gs->piece(0));
    harness().touchDown(0, grab.x, grab.y);
    harness().touchMove(0, grab.x + 60, grab.y + 200);
    harness().step();
    EXPECT_TRUE(eng::test::goldenMatch(harness(), "puzzle_trick_40_drag.png"));
    harness().touchUp(0, grab.x + 60, grab.y + 200);
}

// Hints: which piece is shown, the hint pictures and their pulse, spending items (never for
// nothing), the prompts with no items, and the recharge countdown on the virtual clock.
#include <cmath>
#include <cstdlib>

#include "PuzzleSupport.h"
#include "engine/asset/SpriteFrameCache.h"
#include "game/ui/SpriteBatchNumber.h"

using namespace puzzle_test;
using tc::GameScene;

namespace {

// Checks hints from two sides: the item count in the player record, and the pictures, badge and
// prompts on the opened screen. The record outlives a screen, so a case that needs a certain count
// sets it before opening the stage. Two clocks are at work: harness steps drive the pulse, while
// the recharge follows wallClock, which the test moves by hand.
class Hints : public PuzzleTest {
protected:
    void pressHint(GameScene* gs) { harness().tap(gs->hintButton()->getPosition()); }
    // Compares frame pointers, not pixels, so it relies on the cache handing out the same object
    // for the same name.
    static bool shows(const eng::Sprite* sprite, const char* frame) {
        return sprite->getSpriteFrame() ==
               eng::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
    }
};

}  // namespace

TEST_F(Hints, AHintShowsOnePieceOnItsSolvedCellsInTheFilesOrientation) {
    // Fixes the std::rand sequence, so a choice drawn from it repeats on each run.
    std::srand(7);
    tc::PlayerInfo* player = tc::PlayerInfo::getInstance();
    GameScene* gs = open(3, 9);  // spin: pieces start turned
    ASSERT_TRUE(gs);
    int items = player->getHintItem();
    ASSERT_GT(items, 0);
    pressHint(gs);
    EXPECT_EQ(player->getHintItem(), items - 1);
    EXPECT_TRUE(shows(gs->hintBadge(), ("tip_" + std::to_string(items - 1) + ".png").c_str()));

    // Stays -1 if the press marked no piece, which the assertion below catches before the value is
    // used as a slot.
    int hinted = -1;
    for (int s = 0; s < gs->usedSlots(); ++s)
        if (gs->piece(s)->hinted) hinted = s;
    ASSERT_GE(hinted, 0);
    const tc::BlockNode* piece = gs->piece(hinted);
    auto cells = piece->cellsTagged(tc::Block::kPieceTag);
    ASSERT_EQ(gs->hintImages().size(), cells.size());
    // The pictures stand on the solved cells: the pivot's answer plus the upright offsets.
    int turns = piece->rotation;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        eng::Vec2 o = cells[i]->cellOffset;
        // The offset already carries the piece's turns, so the remaining clockwise quarter turns
        // complete the circle back to upright. With turns = 1 and offset (1, 0), three steps give
        // (0, -1), (-1, 0), (0, 1); with turns = 0 the loop does not run.
        for (int q = 0; q < (4 - turns) % 4; ++q) o = {o.y, -o.x};
        eng::Vec2 expected = GameScene::getPosition(piece->answerPos) + o * 38.0f;
        EXPECT_EQ(gs->hintImages().at(i)->getPosition(), expected);
        EXPECT_EQ(gs->hintImages().at(i)->getLocalZOrder(), 10);
    }
    EXPECT_EQ(piece->rotation, turns);  // the piece itself keeps its turns
}

TEST_F(Hints, NoItemIsSpentWhenNoPieceIsLeftToHintAndTheExtraPieceIsNever) {
    tc::PlayerInfo* player = tc::PlayerInfo::getInstance();
    player->setHintItem(5);
    GameScene* gs = open(4, 6);  // trick: real pieces and one extra
    ASSERT_TRUE(gs);
    // The used slots include the extra piece, which must not take a hint.
    int real = gs->usedSlots() - 1;
    for (int i = 0; i < real; ++i) pressHint(gs);
    EXPECT_EQ(player->getHintItem(), 5 - real);
    for (int s = 0; s < gs->usedSlots(); ++s) EXPECT_EQ(gs->piece(s)->hinted, !gs->piece(s)->fake);
    std::size_t pictures = gs->hintImages().size();
    // One press more than there are real pieces: neither the count nor the pictures may change.
    pressHint(gs);
    EXPECT_EQ(player->getHintItem(), 5 - real);
    EXPECT_EQ(gs->hintImages().size(), pictures);
    EXPECT_FALSE(gs->itemHint());
}

TEST_F(Hints, HintPicturesPulseTogetherBetween0And99) {
    GameScene* gs = open(0, 20);
    ASSERT_TRUE(gs);
    pressHint(gs);
    ASSERT_FALSE(gs->hintImages().empty());
    double t = 0;
    for (int frame = 1; frame <= 150; ++frame) {
        harness().step();
        t += 1.0 / 60;
        // A triangle wave of 1.2 s, rising to 0.6 * 165 = 99 and falling back. At t = 0.9 the
        // phase folds to 0.3, giving 49 after truncation; the tolerance of 1 absorbs rounding.
        double phase = std::fmod(t, 1.2);
        if (phase > 0.6) phase = 1.2 - phase;
        int expected = int(phase * 165);
        for (eng::Node* image : gs->hintImages())
            EXPECT_NEAR(image->getOpacity(), expected, 1) << "frame " << frame;
    }
    // 150 steps of 1/60 s: the clock runs on past 1.2 instead of wrapping.
    EXPECT_NEAR(gs->hintClock(), 2.5, 1e-3);
}

TEST_F(Hints, WithNoItemsTheButtonOpensThePagePromptOnceThenTheGuide) {
    tc::PlayerInfo* player = tc::PlayerInfo::getInstance();
    player->setHintItem(-5);
    GameScene* gs = open(0, 2);
    ASSERT_TRUE(gs);
    pressHint(gs);
    EXPECT_TRUE(gs->getChildByTag(GameScene::kTagPagePrompt));
    EXPECT_TRUE(gs->hintImages().empty());
    player->setFacebookLikePopup(true);
    // A new screen, so the guide found below cannot be left over from the first press.
    gs = open(0, 2);
    ASSERT_TRUE(gs);
    pressHint(gs);
    EXPECT_TRUE(gs->getChildByTag(GameScene::kTagItemGuide));
}

TEST_F(Hints, TheRechargeCountsDownFromFiveMinutesAndGivesOneItemBack) {
    tc::PlayerInfo* player = tc::PlayerInfo::getInstance();
    player->setHintItem(-5);  // the count falls to zero now: the wait starts
    ASSERT_EQ(player->getHintItem(), 0);
    GameScene* gs = open(0, 2);
    ASSERT_TRUE(gs);
    tc::SpriteBatchNumber* seconds = gs->rechargeSeconds();
    ASSERT_TRUE(seconds);
    harness().step();
    EXPECT_TRUE(gs->rechargeMinute()->isVisible());
    EXPECT_TRUE(gs->rechargeColon()->isVisible());
    EXPECT_TRUE(shows(gs->rechargeMinute(), "time_5.png"));
    EXPECT_STREQ(seconds->getText(), "00");
    EXPECT_TRUE(shows(gs->hintBadge(), "tip_0.png"));

    // 300 - 61 = 239 seconds remain, shown as 3:59.
    wallClock += 61;
    harness().step();
    EXPECT_TRUE(shows(gs->rechargeMinute(), "time_3.png"));
    EXPECT_STREQ(seconds->getText(), "59");
    ASSERT_EQ(seconds->getDigits().size(), 2u);
    EXPECT_TRUE(seconds->getDigits().at(0)->isVisible());

    // A clock set back makes the stamp lie in the future: the wait counts from now.
    wallClock -= 3600;
    harness().step();
    EXPECT_TRUE(shows(gs->rechargeMinute(), "time_5.png"));
    EXPECT_STREQ(seconds->getText(), "00");

    // Ends the wait whether it is counted from the original start (61 - 3600 + 3900 = 361 s) or
    // from the set-back moment (3900 s). Even the longer span must yield one item, not several.
    wallClock += 3600 + 300;
    harness().step();
    EXPECT_EQ(player->getHintItem(), 1);
    EXPECT_TRUE(shows(gs->hintBadge(), "tip_1.png"));
    EXPECT_FALSE(gs->rechargeMinute()->isVisible());
    EXPECT_FALSE(gs->rechargeColon()->isVisible());
    EXPECT_FALSE(seconds->getDigits().at(0)->isVisible());
}

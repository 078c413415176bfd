// The stage list: where every stage stands, how the list opens, what a tap and a drag do,
// both ends, the clip, and a stored clear level that is out of range.
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "engine/input/KeyCode.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SpriteBatch.h"
#include "game/ui/SpriteBatchNumber.h"
#include "tests/stage_list/StageListSupport.h"

namespace stage_list_test {
namespace {

using tc::StageScene;

// Every shown stage stands where its row and place say: x by the row's direction, y at
// 56 + 112 row + offset; hidden items carry stages outside 1..count.
void expectLayoutHolds(const StageScene& l) {
    const float xs[4] = {75, 185, 295, 405};
    int shown = 0;
    for (int i = 0; i < StageScene::kPoolSize; ++i) {
        const StageScene::Item& item = l.getItem(i);
        int s = item.stage->getUserValue();
        if (!item.stage->isVisible()) {
            EXPECT_TRUE(s < 1 || s > l.getStageCount()) << "stage " << s << " hidden";
            continue;
        }
        ++shown;
        int row = (s - 1) / 4, place = (s - 1) % 4;
        float x = row % 2 == 0 ? xs[place] : xs[3 - place];
        EXPECT_FLOAT_EQ(item.stage->getPositionX(), x) << "stage " << s;
        EXPECT_NEAR(item.stage->getPositionY(), 56 + 112.0f * row + l.getScrollOffset(), 0.01)
            << "stage " << s;
        EXPECT_EQ(item.tip->getPosition(), item.stage->getPosition() + eng::Vec2(28, 29));
        // The number drawn on the stage is its own, centred on it.
        ASSERT_NE(item.number, nullptr);
        EXPECT_EQ(std::string(item.number->getText()), std::to_string(s)) << "stage " << s;
        EXPECT_EQ(item.number->getPositionNum(), item.stage->getPosition()) << "stage " << s;
        EXPECT_EQ(numberShown(item), s <= l.clearLevel() + 1) << "stage " << s;
    }
    EXPECT_GT(shown, 0);
    // Every item has a number object of its own.
    for (int i = 0; i < StageScene::kPoolSize; ++i)
        for (int j = i + 1; j < StageScene::kPoolSize; ++j)
            EXPECT_NE(l.getItem(i).number, l.getItem(j).number);
}

TEST_F(StageListTest, NewPlayerSeesStageOneToPlayAndTheRestLocked) {
    open(0, 0);
    StageScene* l = list();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->getStageCount(), 1000);
    EXPECT_FLOAT_EQ(l->getScrollOffset(), 0);
    EXPECT_EQ(l->getScrollIndex(), 0);
    expectLayoutHolds(*l);

    const StageScene::Item* one = itemOf(1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->stage->getPosition(), eng::Vec2(75, 56));
    EXPECT_TRUE(showsFrame(one->stage, "stage_play.png"));
    EXPECT_TRUE(numberShown(*one));
    // No bar below the first row; the bar through it and the turn up at its end are there.
    ASSERT_NE(one->bars[0], nullptr);
    EXPECT_FALSE(one->bars[0]->isVisible());
    EXPECT_TRUE(one->bars[1]->isVisible());
    EXPECT_TRUE(one->bars[2]->isVisible());
    EXPECT_EQ(one->bars[2]->getPosition(), eng::Vec2(405, 112));

    for (int s : {2, 5, 9, 40}) {
        const StageScene::Item* item = itemOf(s);
        ASSERT_NE(item, nullptr) << s;
        EXPECT_TRUE(showsFrame(item->stage, "stage_lock.png")) << s;
        EXPECT_FALSE(numberShown(*item)) << s;
    }
    for (int s = 1; s <= 48; ++s) EXPECT_EQ(itemOf(s)->tip->isVisible(), s % 10 == 8) << s;
    // The path: 1..4 left to right, 5 above 4, 8 above 1, 9 above 8.
    EXPECT_EQ(itemOf(4)->stage->getPosition(), eng::Vec2(405, 56));
    EXPECT_EQ(itemOf(5)->stage->getPosition(), eng::Vec2(405, 168));
    EXPECT_EQ(itemOf(8)->stage->getPosition(), eng::Vec2(75, 168));
    EXPECT_EQ(itemOf(9)->stage->getPosition(), eng::Vec2(75, 280));
}

TEST_F(StageListTest, ClearedStagesAndTheNextShowNumbersTipsOnlyWhereStillToEarn) {
    open(2, 10);
    ASSERT_NE(list(), nullptr);
    EXPECT_EQ(list()->getStageCount(), 400);
    for (int s = 1; s <= 10; ++s) {
        EXPECT_TRUE(showsFrame(itemOf(s)->stage, "stage_clear.png")) << s;
        EXPECT_TRUE(numberShown(*itemOf(s))) << s;
    }
    EXPECT_TRUE(showsFrame(itemOf(11)->stage, "stage_play.png"));
    EXPECT_TRUE(numberShown(*itemOf(11)));
    EXPECT_TRUE(showsFrame(itemOf(12)->stage, "stage_lock.png"));
    EXPECT_FALSE(numberShown(*itemOf(12)));
    EXPECT_FALSE(itemOf(8)->tip->isVisible());
    EXPECT_TRUE(itemOf(18)->tip->isVisible());
    EXPECT_TRUE(itemOf(28)->tip->isVisible());
}

struct Opening {
    int mode, clear;
    int stage;     // a stage to look at
    float y;       // where it stands when the list opens
    int rowIndex;  // getScrollIndex()
};

TEST_F(StageListTest, OpensWithTheNextStageInViewAndTheRowBelowHalfCut) {
    const Opening cases[] = {
        {0, 0, 1, 56, 0},        // the start
        {0, 3, 1, 56, 0},        // still in the first row: no half row
        {0, 4, 5, 112, 1},       // from the second row on the next stage's row is at 112
        {0, 10, 9, 112, 2},      // row of stages 9..12 at 112, the row below at 0
        {1, 379, 377, 112, 94},  // last opening with the half row
        {0, 979, 977, 112, 244},
        {0, 980, 997, 616, 244},  // from count - 20 the list opens at its end
        {3, 400, 397, 616, 94},
        {5, 390, 397, 616, 94},
    };
    for (const Opening& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " clear " << c.clear);
        open(c.mode, c.clear);
        StageScene* l = list();
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->getScrollIndex(), c.rowIndex);
        const StageScene::Item* item = itemOf(c.stage);
        ASSERT_NE(item, nullptr);
        EXPECT_FLOAT_EQ(item->stage->getPositionY(), c.y);
        expectLayoutHolds(*l);
        // One frame later nothing has moved: the opening is a resting place.
        harness().step(2);
        EXPECT_FLOAT_EQ(itemOf(c.stage)->stage->getPositionY(), c.y);
    }
}

// A damaged or foreign store may hold any number; the list keeps it within 0..count.
TEST_F(StageListTest, StoredClearLevelOutOfRangeIsKeptWithinTheMode) {
    struct Case {
        int mode, stored, clamped;
    } cases[] = {{0, -5, 0}, {0, INT_MIN, 0}, {0, INT_MAX, 1000}, {1, 900, 400}, {4, 401, 400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " stored " << c.stored);
        open(c.mode, c.stored);
        StageScene* l = list();
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->clearLevel(), c.clamped);
        EXPECT_GE(l->getRowBase(), 4);
        EXPECT_LE(l->getScrollOffset(), 0);
        expectLayoutHolds(*l);
        if (c.clamped == 0) {
            EXPECT_EQ(itemOf(1)->stage->getPosition(), eng::Vec2(75, 56));
            EXPECT_TRUE(showsFrame(itemOf(1)->stage, "stage_play.png"));
        } else {
            const StageScene::Item* last = itemOf(c.clamped);
            ASSERT_NE(last, nullptr);
            EXPECT_FLOAT_EQ(last->stage->getPositionY(), 616);
            EXPECT_TRUE(showsFrame(last->stage, "stage_clear.png"));
        }
    }
}

// --- touches -------------------------------------------------------------------------

struct Gesture {
    const char* what;
    std::vector<eng::Vec2> moves;  // from the stage's centre, in order
    eng::Vec2 up;                  // where the finger comes up, from the centre
    bool starts;
};

TEST_F(StageListTest, TapStartsAStageOnlyWithinTwentyUnitsAndOnTheSameStage) {
    const Gesture gestures[] = {
        {"plain tap", {}, {0, 0}, true},
        {"wobble", {{8, 0}, {-6, 5}}, {3, -4}, true},
        {"exactly 20", {{20, 0}}, {20, 0}, true},
        {"past 20 and back", {{0, -21}, {0, 0}}, {0, 0}, false},
        {"past 20 sideways", {{21, 0}}, {0, 0}, false},
        {"up beside the stage", {}, {0, 50}, false},
    };
    for (const Gesture& g : gestures) {
        SCOPED_TRACE(g.what);
        open(0, 0);
        tc::PlayerInfo::getInstance()->setCurrentLevel(7);
        eng::Vec2 at = itemOf(1)->stage->getPosition();
        harness().touchDown(0, at.x, at.y);
        EXPECT_NE(list()->getSelectedStage(), nullptr);
        for (eng::Vec2 d : g.moves) {
            harness().touchMove(0, at.x + d.x, at.y + d.y);
            harness().step();
        }
        harness().touchUp(0, at.x + g.up.x, at.y + g.up.y);
        harness().step(2);
        EXPECT_EQ(tc::PlayerInfo::getInstance()->getCurrentLevel(), g.starts ? 1 : 7);
        EXPECT_EQ(onStageList(), !g.starts);
        if (!g.starts) {
            EXPECT_EQ(list()->getSelectedStage(), nullptr);
            EXPECT_EQ(itemOf(1)->stage->getColor(), eng::Color3B::white());
        }
    }
}

TEST_F(StageListTest, LockedStagesAndTouchesOutsideTheAreaStartNothing) {
    open(0, 3);
    tc::PlayerInfo::getInstance()->setCurrentLevel(7);
    // Stage 5 is locked: no tint, no start.
    eng::Vec2 locked = itemOf(5)->stage->getPosition();
    harness().touchDown(0, locked.x, locked.y);
    EXPECT_EQ(list()->getSelectedStage(), nullptr);
    EXPECT_EQ(itemOf(5)->stage->getColor(), eng::Color3B::white());
    harness().touchUp(0, locked.x, locked.y);
    harness().step(2);
    EXPECT_TRUE(onStageList());

    // Leaving the list area drops the selection, and coming back does not restore it.
    eng::Vec2 next = itemOf(4)->stage->getPosition();
    harness().touchDown(0, next.x, next.y);
    EXPECT_NE(list()->getSelectedStage(), nullptr);
    harness().touchMove(0, next.x, -5);
    EXPECT_EQ(list()->getSelectedStage(), nullptr);
    harness().touchMove(0, next.x, next.y);
    harness().touchUp(0, next.x, next.y);
    harness().step(2);
    EXPECT_TRUE(onStageList());
    EXPECT_EQ(tc::PlayerInfo::getInstance()->getCurrentLevel(), 7);

    // Stage 4 is the next to play: a clean tap starts it.
    harness().tap(next.x, next.y);
    harness().step(2);
    EXPECT_FALSE(onStageList());
    EXPECT_EQ(tc::PlayerInfo::getInstance()->getCurrentLevel(), 4);
}

// Pool items outside 1..count carry numbers down to -15 and up past the last stage; were
// they ever under a finger they must not start a stage.
TEST_F(StageListTest, HiddenPoolItemsAreNeverSelected) {
    open(1, 400);
    StageScene* l = list();
    ASSERT_NE(l, nullptr);
    // Place the pool as if a row lower: stages past 400 come down into the list area.
    l->resetScrollPosition(-336, false);
    const StageScene::Item* beyond = nullptr;
    for (int i = 0; i < StageScene::kPoolSize; ++i) {
        const StageScene::Item& item = l->getItem(i);
        float y = item.stage->getPositionY();
        if (item.stage->getUserValue() > 400 && y > 60 && y < 600) beyond = &item;
    }
    ASSERT_NE(beyond, nullptr);
    EXPECT_FALSE(beyond->stage->isVisible());
    eng::Vec2 at = beyond->stage->getPosition();
    harness().touchDown(0, at.x, at.y);
    EXPECT_EQ(l->getSelectedStage(), nullptr);
    harness().touchUp(0, at.x, at.y);
    harness().step(2);
    EXPECT_TRUE(onStageList());
}

// --- scrolling -------------------------------------------------------------------------

TEST_F(StageListTest, NeitherEndMovesPastItself) {
    open(0, 0);
    // At the start a finger moving up does nothing.
    harness().drag({240, 200}, {240, 500}, 15);
    harness().advance(2.0);
    EXPECT_FLOAT_EQ(list()->getScrollOffset(), 0);
    EXPECT_EQ(itemOf(1)->stage->getPosition(), eng::Vec2(75, 56));

    open(0, 1000);
    const float end = -112.0f * 244;
    EXPECT_FLOAT_EQ(list()->getScrollOffset(), end);
    harness().drag({240, 500}, {240, 200}, 15);
    harness().advance(2.0);
    EXPECT_FLOAT_EQ(list()->getScrollOffset(), end);
    EXPECT_FLOAT_EQ(itemOf(1000)->stage->getPositionY(), 616);
}

TEST_F(StageListTest, GlidesStopAtBothEnds) {
    open(3, 200);
    // Fast flings towards the end: the glide stops there.
    for (int i = 0; i < 30 && list()->getScrollOffset() > -112.0f * 94; ++i) {
        harness().drag({240, 640}, {240, 20}, 4);
        harness().advance(0.2);
    }
    harness().advance(3.0);
    EXPECT_FLOAT_EQ(list()->getScrollOffset(), -112.0f * 94);
    EXPECT_EQ(list()->getScrollIndex(), 94);
    EXPECT_FLOAT_EQ(itemOf(400)->stage->getPositionY(), 616);
    expectLayoutHolds(*list());
    // And back to the start, where the re-labelling at the first row base stops the glide.
    for (int i = 0; i < 40 && list()->getScrollOffset() < 0; ++i) {
        harness().drag({240, 20}, {240, 640}, 4);
        harness().advance(0.2);
    }
    harness().advance(3.0);
    EXPECT_FLOAT_EQ(list()->getScrollOffset(), 0);
    EXPECT_FLOAT_EQ(list()->getVelocity(), 0);
    EXPECT_EQ(list()->getScrollIndex(), 0);
    EXPECT_EQ(itemOf(1)->stage->getPosition(), eng::Vec2(75, 56));
}

// The wheel and the page keys push the same glide a drag leaves behind, and stop at the
// same ends. A notch glides about a row (the glide fades out a few units short).
TEST_F(StageListTest, TheWheelAndThePageKeysGlideTheListToItsStops) {
    open(3, 200);
    const float start = list()->getScrollOffset();
    auto settle = [&] {
        harness().advance(3.0);
        EXPECT_FLOAT_EQ(list()->getVelocity(), 0);
        expectLayoutHolds(*list());
        return list()->getScrollOffset();
    };
    harness().platform().scroll(0, 1);  // the wheel turned up: towards the higher stages
    EXPECT_LT(list()->getVelocity(), 0);
    EXPECT_NEAR(settle(), start - 112, 12);
    harness().platform().scroll(0, -1);
    EXPECT_NEAR(settle(), start, 12);
    harness().platform().scroll(0, 0.25f);  // a touchpad's fraction of a notch
    EXPECT_LT(settle(), start - 10);
    harness().platform().pressKey(eng::KeyCode::PageUp);
    float paged = settle();
    EXPECT_NEAR(paged, start - 28 - 5 * 112, 24);
    harness().platform().pressKey(eng::KeyCode::PageDown);
    EXPECT_GT(settle(), paged + 5 * 112 - 24);

    harness().platform().pressKey(eng::KeyCode::Home);
    EXPECT_FLOAT_EQ(settle(), 0);
    EXPECT_EQ(list()->getScrollIndex(), 0);
    EXPECT_EQ(itemOf(1)->stage->getPosition(), eng::Vec2(75, 56));
    harness().platform().scroll(0, -3);  // past the start: nothing moves
    EXPECT_FLOAT_EQ(list()->getVelocity(), 0);
    EXPECT_FLOAT_EQ(settle(), 0);

    harness().platform().pressKey(eng::KeyCode::End);
    EXPECT_FLOAT_EQ(settle(), -112.0f * 94);
    EXPECT_FLOAT_EQ(itemOf(400)->stage->getPositionY(), 616);
    harness().platform().scroll(0, 5);
    EXPECT_FLOAT_EQ(settle(), -112.0f * 94);
}

TEST_F(StageListTest, StagesStayUnderTheFingerAcrossRowBoundaries) {
    open(0, 100);
    // Drags down and up across several rows. Each step repeats its point, so the list has
    // no speed left when the frame runs and moves exactly as far as the finger did.
    const float moves[] = {-150, -90, -260, 130, 45, -400, 300, 250};
    for (float dy : moves) {
        SCOPED_TRACE(dy);
        StageScene* l = list();
        // A stage in the middle of the view, followed through the drag.
        int probe = 0;
        for (int i = 0; i < StageScene::kPoolSize; ++i) {
            const StageScene::Item& item = l->getItem(i);
            float at = item.stage->getPositionY();
            if (item.stage->isVisible() && at > 300 && at < 420) probe = item.stage->getUserValue();
        }
        ASSERT_NE(probe, 0);
        float before = l->stageY(probe);
        float y = dy > 0 ? 100 : 620;  // the whole drag stays inside the list area
        harness().touchDown(0, 240, y);
        y += dy > 0 ? 21 : -21;  // a drag from the first move on
        harness().touchMove(0, 240, y);
        const int steps = 20;
        for (int k = 0; k < steps; ++k) {
            y += dy / steps;
            harness().touchMove(0, 240, y);
            harness().touchMove(0, 240, y);
            harness().step();
            expectLayoutHolds(*l);
        }
        harness().touchUp(0, 240, y);
        harness().step(2);
        EXPECT_NEAR(l->stageY(probe), before + dy, 0.5);
        ASSERT_NE(itemOf(probe), nullptr);
        EXPECT_NEAR(itemOf(probe)->stage->getPositionY(), before + dy, 0.5);
    }
}

TEST_F(StageListTest, ATouchFromAboveTheListScrollsItOnceItMovesIn) {
    open(0, 100);
    float before = list()->getScrollOffset();
    harness().touchDown(0, 240, 720);  // on the overlay's title
    for (int k = 1; k <= 10; ++k) {
        harness().touchMove(0, 240, 720 - 30.0f * k);
        harness().step();
    }
    harness().touchUp(0, 240, 420);
    EXPECT_LT(list()->getScrollOffset(), before);
    expectLayoutHolds(*list());
}

// --- the clip ----------------------------------------------------------------------------

TEST_F(StageListTest, EverythingOfTheListIsDrawnInsideItsClip) {
    open(0, 100);
    StageScene* l = list();
    EXPECT_EQ(l->clipRect().origin, eng::Vec2(7, 6));
    EXPECT_EQ(l->clipRect().size.width, 466);
    EXPECT_EQ(l->clipRect().size.height, 658);
    harness().drag({240, 500}, {240, 400}, 5);
    harness().step();
    const eng::Renderer* r = eng::Director::getInstance()->getRenderer();
    int clipped = 0, open = 0;
    for (const eng::Renderer::Batch& b : r->batches()) {
        if (!b.scissored) {
            ++open;
            continue;
        }
        ++clipped;
        EXPECT_EQ(b.scissor.origin, eng::Vec2(7, 6));
        EXPECT_EQ(b.scissor.size.width, 466);
        EXPECT_EQ(b.scissor.size.height, 658);
    }
    EXPECT_GT(clipped, 0);
    EXPECT_GT(open, 0);  // the overlay draws unclipped

    // On screen: a pool row sits below the clip at y 0..6, yet the bottom rows of pixels
    // show the overlay's background alone.
    int w = 0, h = 0;
    std::vector<std::uint8_t> shot, bare;
    ASSERT_TRUE(harness().platform().readPixels(w, h, shot));
    l->setVisible(false);
    harness().step();
    ASSERT_TRUE(harness().platform().readPixels(w, h, bare));
    auto rowsDiffer = [&](int fromTop, int toTop) {
        for (int y = fromTop; y < toTop; ++y)
            for (int x = 0; x < w * 4; ++x)
                if (shot[static_cast<std::size_t>(y * w * 4 + x)] !=
                    bare[static_cast<std::size_t>(y * w * 4 + x)])
                    return true;
        return false;
    };
    EXPECT_FALSE(rowsDiffer(h - 6, h));       // below the clip
    EXPECT_FALSE(rowsDiffer(0, h - 664));     // above it
    EXPECT_TRUE(rowsDiffer(h - 664, h - 6));  // the list itself
}

}  // namespace
}  // namespace stage_list_test

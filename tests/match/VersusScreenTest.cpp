// The versus screen on the headless harness: what it shows, when it says ready, how the
// host's ready closes it (early, late), the way out after 10 s, and countries without a
// flag picture.
#include <gtest/gtest.h>

#include <string>

#include "MatchTestSupport.h"
#include "engine/asset/SpriteFrameCache.h"
#include "engine/asset/Texture.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "game/bridge/HostEntryPoints.h"
#include "game/menus/MainLayer.h"
#include "game/persist/PlayerInfo.h"
#include "game/popups/GameStartPopup.h"

using namespace tc;

namespace {

// Starts each test in a joined match against a rival with 7 wins and 3 losses. A test calls
// open(), moves time on through the harness, then reads the screen through the finders below and
// the codes sent through host.
class VersusScreen : public matchtest::MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        joinMatchWithRival();
        game->setEnemyWinCount(7);
        game->setEnemyLoseCount(3);
        // Cleared so that a true value later can only come from the test itself; the tests read it
        // to tell a start from a wait or a cancel.
        PlayerInfo::getInstance()->setAFK(false);
    }
    // The puzzle screen's place for it: a layer in a scene, the versus screen on top.
    GameStartPopup* open() {
        eng::Scene* scene = eng::Scene::create();
        screen = eng::Layer::create();
        scene->addChild(screen);
        GameStartPopup* versus = GameStartPopup::create();
        screen->addChild(versus, GameStartPopup::kZOrder, GameStartPopup::kTag);
        EXPECT_TRUE(harness().bootScene(scene));
        // Drops the codes recorded while joining and booting, so readiesSent() and host.codes()
        // begin with the versus screen's own.
        host.clear();
        return versus;
    }
    // Looks the popup up by tag on each call, as the pointer from open() may no longer be valid
    // once the screen has closed. False before open().
    bool versusOpen() const { return screen && screen->getChildByTag(GameStartPopup::kTag); }
    // Counts the 7s, the ready code, since the last host.clear().
    int readiesSent() const {
        int n = 0;
        for (int code : host.codes()) n += code == 7;
        return n;
    }
    // Matches by the identity of the cached frame, not by name. If the cache has no such frame the
    // result is nullptr, the same as when no sprite shows it.
    eng::Sprite* frameSprite(const char* frame) {
        eng::SpriteFrame* wanted =
            eng::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
        return static_cast<eng::Sprite*>(harness().findNode([wanted](const eng::Node* n) {
            auto* s = dynamic_cast<const eng::Sprite*>(n);
            return s && wanted && s->getSpriteFrame() == wanted;
        }));
    }
    // Tells flags by their texture path. The order is the harness's search order, and the first
    // test relies on it: own flag first, rival's second.
    std::vector<eng::Sprite*> flags() {
        std::vector<eng::Sprite*> out;
        for (eng::Node* n : harness().findAll([](const eng::Node* n) {
                 auto* s = dynamic_cast<const eng::Sprite*>(n);
                 return s && s->getTexture() &&
                        s->getTexture()->getPath().find("flag_m/") != std::string::npos;
             }))
            out.push_back(static_cast<eng::Sprite*>(n));
        return out;
    }
    // The whole text must match, so "7" finds neither "17" nor "7 wins".
    eng::Label* label(const std::string& text) {
        return static_cast<eng::Label*>(harness().findNode([&text](const eng::Node* n) {
            auto* l = dynamic_cast<const eng::Label*>(n);
            return l && l->getString() == text;
        }));
    }
    eng::Layer* screen = nullptr;
};

TEST_F(VersusScreen, IntroducesBothPlayers) {
    open();
    harness().advance(1.5);
    std::vector<eng::Sprite*> shown = flags();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0]->getPosition(), eng::Vec2(100, 400));
    EXPECT_EQ(shown[1]->getPosition(), eng::Vec2(380, 400));
    EXPECT_NE(shown[1]->getTexture()->getPath().find("flag_m/JP.png"), std::string::npos);
    eng::Label* rival = label("Rival");
    ASSERT_NE(rival, nullptr);
    EXPECT_EQ(rival->getPosition(), eng::Vec2(380, 455));
    EXPECT_EQ(rival->getOpacity(), 255);
    ASSERT_NE(label("Me"), nullptr);
    eng::Label* wins = label("7");
    ASSERT_NE(wins, nullptr);
    // Anchored at its left middle, the number starts at x = 355 and grows to the right with more
    // digits.
    EXPECT_EQ(wins->getPosition(), eng::Vec2(355, 345));
    EXPECT_EQ(wins->getAnchorPoint(), eng::Vec2(0, 0.5f));
    ASSERT_NE(label("3"), nullptr);
    eng::Sprite* vs = frameSprite("multi_vs.png");
    ASSERT_NE(vs, nullptr);
    EXPECT_EQ(vs->getOpacity(), 255);
    // Too early for the way out, which appears only at about 10 s.
    EXPECT_EQ(frameSprite("multi_cancel.png"), nullptr);
    ASSERT_TRUE(harness().screenshot(harness().outputPath("versus.png")));
}

TEST_F(VersusScreen, ReadyGoesOutAt4Point5sAndAnEarlyHostReadyClosesItThen) {
    open();
    harness().advance(1.0);
    host_entry::receive(7);  // the host is ready long before the screen says so
    // -1 means not seen yet; the loop keeps only the first frame of each event.
    int closedAtFrame = -1, sentAtFrame = -1;
    // One boot frame plus 60 for the 1.0 s makes 61, so the next is 62. Ready is due at 4.5 * 60 =
    // 270; going on to 300 would show a second one.
    for (int frame = 62; frame <= 300; ++frame) {  // booting stepped the first frame
        harness().step();
        if (sentAtFrame < 0 && readiesSent() > 0) sentAtFrame = frame;
        if (closedAtFrame < 0 && !versusOpen()) closedAtFrame = frame;
    }
    EXPECT_EQ(sentAtFrame, 270) << "4.5 s at 60 frames a second";
    EXPECT_EQ(closedAtFrame, sentAtFrame) << "closes at its first check, right after 7";
    EXPECT_EQ(readiesSent(), 1);
    EXPECT_TRUE(PlayerInfo::getInstance()->isAFK());
    // Closing must use up the host's ready, or it would also close the next versus screen.
    EXPECT_FALSE(game->isReadyForStart());
}

TEST_F(VersusScreen, ALateHostReadyClosesItAtTheNextCheck) {
    open();
    // 9.9 s and then 10.1 s bracket the button's arrival at 10 s.
    harness().advance(9.9);
    EXPECT_EQ(frameSprite("multi_cancel.png"), nullptr);
    harness().advance(0.2);
    eng::Sprite* cancel = frameSprite("multi_cancel.png");
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->getPosition(), eng::Vec2(240, 270));
    // 20 s in all by now, twice the wait for the button.
    harness().advance(9.9);
    EXPECT_TRUE(versusOpen()) << "no time-out without the host's word";
    EXPECT_FALSE(PlayerInfo::getInstance()->isAFK());
    host_entry::receive(7);
    // About seven frames, enough to reach the next check.
    harness().advance(0.12);
    EXPECT_FALSE(versusOpen());
    EXPECT_EQ(readiesSent(), 1);
    EXPECT_TRUE(PlayerInfo::getInstance()->isAFK());
}

TEST_F(VersusScreen, CancelLeavesForTheMenuAndForgetsAStaleReady) {
    open();
    int losses = PlayerInfo::getInstance()->getLoseCount();
    harness().advance(12.0);
    // The host's ready for this match comes too late: the player is already leaving.
    host_entry::receive(7);
    // Removes the ready sent at 4.5 s, so that front() below is the first code after the tap.
    host.clear();
    harness().tap(240, 270);
    harness().step(2);
    ASSERT_FALSE(host.codes().empty());
    EXPECT_EQ(host.codes().front(), 22);
    eng::Scene* menu = harness().runningScene();
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(
        harness().findNode([](const eng::Node* n) { return dynamic_cast<const MainLayer*>(n); }),
        nullptr);
    EXPECT_FALSE(game->isReadyForStart()) << "a late 7 must not close the next versus screen";
    EXPECT_FALSE(PlayerInfo::getInstance()->isAFK());
    // Leaving before the start must not count as a loss.
    EXPECT_EQ(PlayerInfo::getInstance()->getLoseCount(), losses);
}

TEST_F(VersusScreen, TouchesOnTheScreenDoNothingBeforeTheCancelButton) {
    open();
    // Between the ready at 4.5 s and the button at 10 s; the first tap lands where the button will
    // be.
    harness().advance(5.0);
    harness().tap(240, 270);
    harness().tap(240, 400);
    harness().step(2);
    EXPECT_TRUE(versusOpen());
    // Comparing the whole list also proves that no 22, the code for leaving, went out.
    EXPECT_EQ(host.codes(), std::vector<int>{7});
}

TEST_F(VersusScreen, CountriesWithoutAFlagPictureLeaveTheFlagOut) {
    // One unknown code and one empty, both set before open() so the popup is built with them.
    game->setMyNationalCode("ZZ");
    game->setEnemyNationalCode("");
    GameStartPopup* versus = open();
    ASSERT_NE(versus, nullptr);
    // The same moment at which the first test finds two flags, so an empty list is not a matter of
    // timing.
    harness().advance(1.5);
    EXPECT_TRUE(flags().empty());
    EXPECT_NE(label("Rival"), nullptr);
    game->setEnemyNationalCode("none");
    host.clear();
}

}  // namespace

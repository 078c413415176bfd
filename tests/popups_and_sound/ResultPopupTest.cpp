// The result popup: what a first clear records and offers, the next and menu paths with
// the eighth-play advertisement, the review prompt at classic stage 30, the match result's
// counters and rematch, the back key, and that only the first way out is taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/scene/Director.h"
#include "game/bridge/MessageCodes.h"
#include "game/match/GameManager.h"
#include "game/menus/MainLayer.h"
#include "game/popups/GameOverPopup.h"
#include "game/popups/ReviewRecommandPopup.h"
#include "game/puzzle/GameScene.h"
#include "tests/popups_and_sound/ExtrasSupport.h"

namespace {

using tc::GameManager;
using tc::GameOverPopup;
using tc::PlayerInfo;
namespace out = tc::msg::out;

// These are the button places when there is a next stage. Without one the menu button moves to
// (240, 145) and the next button off the screen, so tests that tap kMenu or kNext must open a
// stage that has a successor. In a match result kNext is where the retry button stands.
const eng::Vec2 kMenu{140, 145}, kNext{340, 145}, kShare{430, 665};

// Opens the result popup on a plain screen for a chosen mode and stage, then leaves it by tap,
// back key or direct callback and checks the scene, the progress and the codes sent. The set-up is
// neutral: no network, play count zero and the review prompt marked as already asked, so a test
// meets an extra prompt or an advertisement on the next path only when it arranges one. Leaving is
// delayed when an advertisement shows, which is why many checks come in pairs, before and after
// the wait.
class ResultPopup : public extras_test::ContentTest {
protected:
    void SetUp() override {
        ContentTest::SetUp();
        // A skipped base SetUp() has still returned here, with neither harness nor atlas ready.
        if (IsSkipped()) return;
        GameManager* game = GameManager::getInstance();
        game->setNetwork(false);
        game->setWin(false);
        game->setMyLanguage("en_US");
        PlayerInfo* player = PlayerInfo::getInstance();
        player->setReviewPopup(true);
        player->resetPlayCount();
        // Starts as true so that the first clear can be seen to turn it off.
        player->setAFK(true);
        bootPlainScreen();
    }

    // Mode and stage are set before create(), as the popup records its result while it opens. The
    // records are cleared before it too, so whatever is sent or played during opening is kept for
    // the test.
    GameOverPopup* openClear(int mode, int stage, bool inMatch = false) {
        GameManager::getInstance()->setGameMode(mode);
        PlayerInfo::getInstance()->setCurrentLevel(stage);
        host_.clear();
        sound_->calls.clear();
        GameOverPopup* popup = GameOverPopup::create(inMatch);
        if (popup) screen()->addChild(popup, 100, GameOverPopup::kTag);
        harness().step();
        return popup;
    }

    // The messages that matter here: achievements reported on the way are left out.
    std::vector<int> codes() const {
        std::vector<int> all = host_.codes();
        // Works on a copy, so the host's own record stays complete. Both ends of the achievement
        // range are left out.
        all.erase(
            std::remove_if(
                all.begin(), all.end(),
                [](int c) { return c >= out::kFirstAchievement && c <= out::kLastAchievement; }),
            all.end());
        return all;
    }

    int advertisements() const {
        const std::vector<int> sent = codes();
        return static_cast<int>(std::count(sent.begin(), sent.end(), out::kShowFullScreenAd));
    }

    // Looks only at the direct children of the running scene. A replaced scene counts only once a
    // frame has passed, so step or advance first.
    template <class Layer>
    bool sceneShows() const {
        eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
        if (!scene) return false;
        for (eng::Node* child : scene->getChildren())
            if (dynamic_cast<Layer*>(child)) return true;
        return false;
    }
    // Ask this only while the plain scene is still running: screen() is a bare pointer to a layer
    // that goes with its scene.
    bool stillOnPopup() const { return screen()->getChildByTag(GameOverPopup::kTag) != nullptr; }

    // PlayerInfo's setPlayCount() takes no value but adds one play, so a count of 8 is reached by
    // a reset and eight calls.
    void setPlayCount(int count) {
        PlayerInfo::getInstance()->resetPlayCount();
        for (int i = 0; i < count; ++i) PlayerInfo::getInstance()->setPlayCount();
    }
};

TEST_F(ResultPopup, FirstClearRecordsTheStageAndOffersWhatComesNext) {
    struct Case {
        int mode, stage;
        bool next, gift;
    };
    // Stage 399 of mode 2 and stage 998 of mode 0 still have a successor; stage 400 of mode 5 and
    // stage 1000 of mode 0 do not. Stage 500 of mode 1 lies beyond that mode's stages and must be
    // handled like a last one.
    const Case cases[] = {
        {0, 7, true, false},    {4, 18, true, true},  {2, 399, true, false},
        {5, 400, false, false}, {0, 998, true, true}, {0, 1000, false, false},
        {1, 500, false, false},  // a stage outside the mode, set from outside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " stage " << c.stage);
        // Read anew in each pass, because mode 0 comes up three times and its level carries over:
        // after stage 7, clearing 998 makes the expected level max(7, 998) = 998.
        const int clearBefore = PlayerInfo::getInstance()->getClearLevel(c.mode);
        GameOverPopup* popup = openClear(c.mode, c.stage);
        ASSERT_NE(popup, nullptr);
        EXPECT_FALSE(popup->isInMatch());
        EXPECT_FALSE(PlayerInfo::getInstance()->isAFK());

        std::vector<std::string> sounds = {"sound/ogg/clear.ogg"};
        if (c.gift) sounds.push_back("sound/ogg/clear_itemget.ogg");
        EXPECT_EQ(sound_->effects(), sounds);
        EXPECT_EQ(popup->getGiftPicture() != nullptr, c.gift);
        EXPECT_EQ(popup->getGiftBlinkPicture() != nullptr, c.gift);
        for (const char* letter : {"clear_c.png", "clear_l.png", "clear_e.png", "clear_a.png",
                                   "clear_r.png", "clear_0.png", "clear_bar.png", "share.png"})
            EXPECT_NE(findFrame(popup, letter), nullptr) << letter;
        EXPECT_EQ(findFrame(popup, "multi_retry.png"), nullptr);

        eng::Sprite* menu = findFrame(popup, "clear_menu.png");
        eng::Sprite* next = findFrame(popup, "clear_next.png");
        ASSERT_NE(menu, nullptr);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(menu->getPosition(), c.next ? kMenu : eng::Vec2(240, 145));
        // A next button with nowhere to lead is moved out of sight, not removed, so findFrame()
        // finds it in both cases.
        EXPECT_EQ(next->getPosition(), c.next ? kNext : eng::Vec2(-400, -400));

        // The clear level only rises, and it is on disk at once.
        const int expected = std::max(clearBefore, c.stage);
        EXPECT_EQ(PlayerInfo::getInstance()->getClearLevel(c.mode), expected);
        EXPECT_EQ(progressOnDisk()->getClearLevel(c.mode), expected);
        popup->removeFromParent();
    }
}

TEST_F(ResultPopup, NextOpensTheFollowingStageAtOnceExceptOnEveryEighthPlay) {
    struct Case {
        int playCount;
        bool advertisement;
    };
    // 7 and 8 mark the edge. 12 shows that the test is for eight or more, not for exactly eight,
    // so a count that has run past eight still brings the advertisement.
    for (const Case& c : {Case{1, false}, Case{7, false}, Case{8, true}, Case{12, true}}) {
        SCOPED_TRACE(c.playCount);
        // The previous pass ended on the puzzle screen, so each pass needs a new plain screen to
        // open on.
        bootPlainScreen();
        setPlayCount(c.playCount);
        GameOverPopup* popup = openClear(3, 41);
        ASSERT_NE(popup, nullptr);
        popup->retain();  // it goes with its scene; the checks below still ask it

        if (c.advertisement) {
            harness().tap(kNext);
            harness().tap(kNext);  // a second tap during the wait
            EXPECT_EQ(advertisements(), 1);
            // The count starts over as soon as the advertisement is asked for, before the wait is
            // over.
            EXPECT_EQ(PlayerInfo::getInstance()->getPlayCount(), 0);
            // The two advances bracket the wait: after 0.3 s the popup is still there at stage 41,
            // and after 0.45 s in all the puzzle screen must have replaced it.
            harness().advance(0.3);
            EXPECT_TRUE(stillOnPopup());
            EXPECT_EQ(PlayerInfo::getInstance()->getCurrentLevel(), 41);
            harness().advance(0.15);
        } else {
            // Two presses inside one frame: the scene only changes at the next.
            popup->callback_btn(GameOverPopup::kNextId);
            popup->callback_btn(GameOverPopup::kNextId);
            EXPECT_TRUE(popup->isLeaving());
            EXPECT_EQ(advertisements(), 0);
            // Not reset; the new puzzle screen, built at once, has counted itself.
            EXPECT_EQ(PlayerInfo::getInstance()->getPlayCount(), c.playCount + 1);
            harness().step();
        }
        // Pairs with the retain() above; the popup may be gone after this, so nothing below uses
        // it.
        popup->release();
        EXPECT_TRUE(sceneShows<tc::GameScene>());
        // One stage further, never two.
        EXPECT_EQ(PlayerInfo::getInstance()->getCurrentLevel(), 42);
        // Gives a second scene change or advertisement left over from the repeated press time to
        // show itself.
        harness().advance(1.0);
        EXPECT_EQ(PlayerInfo::getInstance()->getCurrentLevel(), 42);
        EXPECT_EQ(advertisements(), c.advertisement ? 1 : 0);
    }
}

TEST_F(ResultPopup, MenuAndBackKeyShowTheAdvertisementThenTheMenuOnce) {
    struct Case {
        const char* what;
        bool inMatch, backKey;
        std::vector<int> codes;
    };
    // Leaving a match sends one code more, and it must come before the advertisement. The button
    // and the back key have to give the same list.
    const Case cases[] = {
        {"menu button", false, false, {out::kShowFullScreenAd}},
        {"back key", false, true, {out::kShowFullScreenAd}},
        {"menu in a match", true, false, {out::kLeaveMatch, out::kShowFullScreenAd}},
        {"back key in a match", true, true, {out::kLeaveMatch, out::kShowFullScreenAd}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bootPlainScreen();
        GameManager::getInstance()->setWin(true);
        ASSERT_NE(openClear(0, 12, c.inMatch), nullptr);
        const int stage = PlayerInfo::getInstance()->getCurrentLevel();
        // Drops what opening the popup sent, so the lists compared below hold only the codes of
        // the way out.
        host_.clear();

        // Every way out is tried while the first is under way; only the first counts.
        for (int i = 0; i < 2; ++i) {
            if (c.backKey)
                harness().pressBack();
            else
                harness().tap(kMenu);
        }
        harness().tap(kNext);
        harness().pressBack();
        harness().tap(kShare);
        EXPECT_EQ(codes(), c.codes);
        harness().advance(0.3);
        EXPECT_TRUE(stillOnPopup());
        EXPECT_EQ(codes(), c.codes);  // nothing more while the advertisement shows
        // Emptied just before the scene changes. An advertisement or leave code found later is
        // then a second one and not the one already checked.
        host_.clear();
        harness().advance(0.15);
        EXPECT_TRUE(sceneShows<tc::MainLayer>());
        EXPECT_EQ(PlayerInfo::getInstance()->getCurrentLevel(), stage);
        // What the menu sends of its own is the menu's; the popup sends nothing more.
        harness().advance(1.0);
        const std::vector<int> later = codes();
        EXPECT_EQ(std::count(later.begin(), later.end(), out::kShowFullScreenAd), 0);
        EXPECT_EQ(std::count(later.begin(), later.end(), out::kLeaveMatch), 0);
    }
}

// Sharing is not a way out: it sends its code without locking the popup, so the next button still
// works afterwards and leads from stage 5 to 6.
TEST_F(ResultPopup, ShareLeavesThePopupUsable) {
    ASSERT_NE(openClear(1, 5), nullptr);
    harness().tap(kShare);
    EXPECT_EQ(codes(), (std::vector<int>{out::kShare}));
    harness().tap(kNext);
    harness().step();
    EXPECT_TRUE(sceneShows<tc::GameScene>());
    EXPECT_EQ(PlayerInfo::getInstance()->getCurrentLevel(), 6);
}

TEST_F(ResultPopup, ReviewPromptOpensOverTheFirstClearOfClassicStage30Only) {
    struct Case {
        int mode, stage;
        bool asked, inMatch, opens;
    };
    // Only the first row opens the prompt. Each other row differs from it in a single condition,
    // stage, mode, already asked or match, so a failing row names the condition that broke.
    const Case cases[] = {
        {0, 30, false, false, true},  {0, 29, false, false, false}, {0, 31, false, false, false},
        {1, 30, false, false, false}, {5, 30, false, false, false}, {0, 30, true, false, false},
        {0, 30, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " stage " << c.stage << " asked "
                                        << c.asked << " match " << c.inMatch);
        bootPlainScreen();
        PlayerInfo::getInstance()->setReviewPopup(c.asked);
        GameOverPopup* popup = openClear(c.mode, c.stage, c.inMatch);
        ASSERT_NE(popup, nullptr);
        // The prompt hangs on the result popup and not on the screen, so it is looked up there.
        eng::Node* review = popup->getChildByTag(tc::ReviewRecommandPopup::kTag);
        EXPECT_EQ(review != nullptr, c.opens);
        if (!review) continue;
        EXPECT_NE(dynamic_cast<tc::ReviewRecommandPopup*>(review), nullptr);
        EXPECT_EQ(review->getLocalZOrder(), 100);
        EXPECT_TRUE(progressOnDisk()->isReviewPopup());
        harness().advance(0.5);
        // The picture is only written out for viewing; the check is that writing succeeds, not how
        // it looks.
        EXPECT_TRUE(harness().screenshot(harness().outputPath("extras/review_over_result.png")));

        // While the prompt is open the back key is its own: the result stays.
        harness().pressBack();
        harness().step();
        EXPECT_EQ(popup->getChildByTag(tc::ReviewRecommandPopup::kTag), nullptr);
        EXPECT_TRUE(stillOnPopup());
        // Only advertisements are counted, since the prompt sends codes of its own when it opens
        // and closes.
        const std::vector<int> sent = codes();
        EXPECT_EQ(std::count(sent.begin(), sent.end(), out::kShowFullScreenAd), 0);
        // Afterwards it is the menu button again.
        harness().pressBack();
        EXPECT_EQ(codes().back(), out::kShowFullScreenAd);
    }
}

TEST_F(ResultPopup, MatchResultCountsBothSidesAndAsksForOneRematch) {
    struct Case {
        bool win;
        const char* banner;
    };
    for (const Case& c : {Case{true, "win_w.png"}, Case{false, "lose.png"}}) {
        SCOPED_TRACE(c.win ? "win" : "lose");
        bootPlainScreen();
        GameManager* game = GameManager::getInstance();
        PlayerInfo* player = PlayerInfo::getInstance();
        game->setWin(c.win);
        game->setEnemyWinCount(4);
        game->setEnemyLoseCount(6);
        // Wins and losses carry over from pass to pass and from what was loaded, so the checks are
        // relative to these values.
        const int wins = player->getWinCount(), losses = player->getLoseCount();
        const int classicBefore = player->getClearLevel(0);

        // 777 is an ordinary stage of mode 0, so recording it as a clear by mistake could raise
        // the level noted above.
        GameOverPopup* popup = openClear(0, 777, true);
        ASSERT_NE(popup, nullptr);
        EXPECT_TRUE(popup->isInMatch());
        EXPECT_NE(findFrame(popup, c.banner), nullptr);
        EXPECT_EQ(findFrame(popup, "clear_next.png"), nullptr);
        EXPECT_EQ(findFrame(popup, "share.png"), nullptr);
        // The opponent's counters mirror ours. From 4 wins and 6 losses, our win makes it 4 and 7,
        // our loss 5 and 6.
        EXPECT_EQ(game->getEnemyLoseCount(), c.win ? 7 : 6);
        EXPECT_EQ(game->getEnemyWinCount(), c.win ? 4 : 5);
        EXPECT_EQ(player->getWinCount(), wins + (c.win ? 1 : 0));
        EXPECT_EQ(player->getLoseCount(), losses + (c.win ? 0 : 1));
        auto disk = progressOnDisk();
        EXPECT_EQ(disk->getWinCount(), player->getWinCount());
        EXPECT_EQ(disk->getLoseCount(), player->getLoseCount());
        EXPECT_EQ(player->getClearLevel(0), classicBefore);  // a match clears no stage

        eng::Sprite* retry = popup->getRetryButton();
        ASSERT_NE(retry, nullptr);
        EXPECT_TRUE(showsFrame(retry, "multi_retry.png"));
        harness().tap(kNext);  // the retry button's place
        harness().advance(0.5);
        harness().tap(kNext);
        // Two taps half a second apart send a single request, and the button stays dimmed at 100
        // of 255 to show that it is spent.
        EXPECT_EQ(codes(), (std::vector<int>{out::kRematch}));
        EXPECT_EQ(retry->getOpacity(), 100);
        // The menu still leads out while the answer is awaited.
        harness().tap(kMenu);
        // The record was not cleared since the popup opened, so the rematch code still leads,
        // followed by the same pair that any way out of a match sends.
        EXPECT_EQ(codes(),
                  (std::vector<int>{out::kRematch, out::kLeaveMatch, out::kShowFullScreenAd}));
    }
}

TEST_F(ResultPopup, LooksAsDesignedOverAPlainScreen) {
    ASSERT_NE(openClear(4, 28), nullptr);
    // The picture depends on the moment within the animation, so this time belongs to the stored
    // image as much as the mode and stage do.
    harness().advance(1.2);  // the letters have landed; nothing has begun to fade out
    EXPECT_TRUE(eng::test::goldenMatch(harness(), "extras_result_clear.png"));
}

}  // namespace

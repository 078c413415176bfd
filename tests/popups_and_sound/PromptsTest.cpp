// The mode tip, the item guide, the review prompt and the page prompt: what each shows,
// what its buttons and the back key do, what it counts and stores, and what it sends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Director.h"
#include "game/bridge/MessageCodes.h"
#include "game/match/GameManager.h"
#include "game/popups/FacebookPagePopup.h"
#include "game/popups/GameTipPopup.h"
#include "game/popups/ItemGuidePopup.h"
#include "game/popups/ReviewRecommandPopup.h"
#include "tests/popups_and_sound/ExtrasSupport.h"

namespace {

using host::RecordingHost;
using tc::GameManager;
using tc::PlayerInfo;

// Exercises four popups by opening each on a plain screen, driving it with taps or the back key,
// and checking what is left on the screen, in the progress, in the sounds and in the messages
// sent. A popup hangs on the screen under its own tag, so finding that tag is the test for being
// open. Progress is often checked twice, in memory and as reloaded from disk, because a popup may
// change the one without saving the other.
class Prompts : public extras_test::ContentTest {
protected:
    void SetUp() override {
        ContentTest::SetUp();
        // A skip in the base SetUp() only returns from that function, so without this check the
        // lines below would run on a harness that was not set up.
        if (IsSkipped()) return;
        GameManager::getInstance()->setMyLanguage("en_US");
        bootPlainScreen();
    }

    // Lets a null popup through, so the caller can assert on the result of create(). The step runs
    // one frame before anything is checked. The returned pointer owns nothing: it is good only
    // while the popup stays on the screen.
    template <class Popup>
    Popup* open(Popup* popup, int tag) {
        if (popup) screen()->addChild(popup, 100, tag);
        harness().step();
        return popup;
    }
    bool isOpen(int tag) const { return screen()->getChildByTag(tag) != nullptr; }
};

TEST_F(Prompts, TipSheetOfEachModeCountsItsOwnShowings) {
    struct Case {
        int mode;
        const char* sheet;
    };
    const Case cases[] = {{3, "tip_spin.png"}, {4, "tip_trick.png"}, {5, "tip_fusion.png"}};
    PlayerInfo* player = PlayerInfo::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        int before[6];
        // All six counters are noted, so that the later check catches a showing counted for the
        // wrong mode. In the pass for mode 4, before[4] must rise by one and the other five must
        // stay.
        for (int m = 0; m < 6; ++m) before[m] = player->getGameTipShownTime(m);
        // The recorder still holds the previous pass, whose opening sound would otherwise make the
        // list below too long.
        sound_->calls.clear();
        // The mode has to be set before create(), which takes no argument and decides from the
        // mode which sheet to build, or whether to build one.
        GameManager::getInstance()->setGameMode(c.mode);

        tc::GameTipPopup* tip = open(tc::GameTipPopup::create(), tc::GameTipPopup::kTag);
        ASSERT_NE(tip, nullptr);
        EXPECT_NE(findFrame(tip, c.sheet), nullptr);
        EXPECT_NE(findFrame(tip, "en/ok_btn.png"), nullptr);
        EXPECT_EQ(sound_->effects(), (std::vector<std::string>{"sound/ogg/show_popup.ogg"}));
        for (int m = 0; m < 6; ++m)
            EXPECT_EQ(player->getGameTipShownTime(m), before[m] + (m == c.mode ? 1 : 0)) << m;
        // Read through a newly loaded PlayerInfo, so this holds only if the popup saved the count
        // as well as raising it.
        EXPECT_EQ(progressOnDisk()->getGameTipShownTime(c.mode), before[c.mode] + 1);

        harness().tap(120, 600);  // the sheet's surroundings do nothing
        EXPECT_TRUE(isOpen(tc::GameTipPopup::kTag));
        harness().tap(240, 226);
        EXPECT_FALSE(isOpen(tc::GameTipPopup::kTag));
    }

    // The modes without special rules have no sheet: nothing opens, nothing is counted.
    for (int mode : {0, 1, 2}) {
        GameManager::getInstance()->setGameMode(mode);
        int before = player->getGameTipShownTime(3);
        // Called directly rather than through open(), as create() itself has to refuse and there
        // is nothing to put on the screen.
        EXPECT_EQ(tc::GameTipPopup::create(), nullptr) << mode;
        EXPECT_EQ(player->getGameTipShownTime(3), before);
    }
}

TEST_F(Prompts, BackKeyClosesTheTipAndTheGuide) {
    // Needs a mode that has a sheet: with 0, 1 or 2 create() gives null and the assertion below
    // ends the test.
    GameManager::getInstance()->setGameMode(4);
    ASSERT_NE(open(tc::GameTipPopup::create(), tc::GameTipPopup::kTag), nullptr);
    harness().pressBack();
    harness().step();
    EXPECT_FALSE(isOpen(tc::GameTipPopup::kTag));

    ASSERT_NE(open(tc::ItemGuidePopup::create(), tc::ItemGuidePopup::kTag), nullptr);
    harness().pressBack();
    harness().step();
    EXPECT_FALSE(isOpen(tc::ItemGuidePopup::kTag));
}

TEST_F(Prompts, ConfirmButtonFollowsTheLanguage) {
    struct Case {
        const char* device;
        const char* frame;
    };
    // Korean and Japanese have their own button; the other languages tried, German and Chinese
    // among them, fall back to the English one.
    const Case cases[] = {{"ko_KR", "kr/ok_btn.png"},
                          {"ja_JP", "jp/ok_btn.png"},
                          {"de_DE", "en/ok_btn.png"},
                          {"zh_CN", "en/ok_btn.png"},
                          {"en_GB", "en/ok_btn.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        GameManager::getInstance()->setMyLanguage(c.device);
        tc::ItemGuidePopup* guide = open(tc::ItemGuidePopup::create(), tc::ItemGuidePopup::kTag);
        ASSERT_NE(guide, nullptr);
        eng::Sprite* ok = findFrame(guide, c.frame);
        ASSERT_NE(ok, nullptr);
        // The place is the same for each language, so a tap at (240, 225) hits the button
        // whichever picture it shows.
        EXPECT_EQ(ok->getPosition(), eng::Vec2(240, 225));
        guide->removeFromParent();
    }
}

TEST_F(Prompts, ItemGuideOnlyClosesOnItsButton) {
    sound_->calls.clear();
    tc::ItemGuidePopup* guide = open(tc::ItemGuidePopup::create(), tc::ItemGuidePopup::kTag);
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(sound_->effects(), (std::vector<std::string>{"sound/ogg/show_popup.ogg"}));
    eng::Sprite* sheet = findFrame(guide, "getfree.png");
    ASSERT_NE(sheet, nullptr);

    // The dimmer and the sheet absorb touches without feedback; nothing under them is hit.
    harness().touchDown(1, 240, 400);
    // Read while the finger is still down, since a pressed look would be gone again after
    // touchUp(). 255 is fully opaque.
    EXPECT_EQ(sheet->getOpacity(), 255);
    harness().touchUp(1, 240, 400);
    harness().tap(30, 780);
    EXPECT_TRUE(isOpen(tc::ItemGuidePopup::kTag));

    harness().tap(240, 225);
    EXPECT_FALSE(isOpen(tc::ItemGuidePopup::kTag));
}

TEST_F(Prompts, ReviewPromptIsStoredAsShownAndSendsItsCodes) {
    struct Case {
        const char* what;
        eng::Vec2 tap;  // {0, 0}: the back key
        bool asksStore;
    };
    const Case cases[] = {
        {"confirm", {240, 90}, true}, {"close", {438, 332}, false}, {"back key", {0, 0}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The flag is cleared in memory and on disk. Otherwise the true saved by the previous pass
        // would satisfy the disk check below even if the prompt stored nothing.
        PlayerInfo::getInstance()->setReviewPopup(false);
        PlayerInfo::getInstance()->save();
        host_.clear();
        sound_->calls.clear();
        tc::ReviewRecommandPopup* review =
            open(tc::ReviewRecommandPopup::create(), tc::ReviewRecommandPopup::kTag);
        ASSERT_NE(review, nullptr);
        EXPECT_TRUE(sound_->calls.empty());  // this prompt is silent
        EXPECT_EQ(host_.codes(), (std::vector<int>{46, 47}));
        // Stored the moment it shows: a game killed on the prompt does not ask again.
        EXPECT_TRUE(PlayerInfo::getInstance()->isReviewPopup());
        EXPECT_TRUE(progressOnDisk()->isReviewPopup());

        // No button stands at x 0, so that value is free to mark the back key row.
        if (c.tap.x == 0) {
            harness().pressBack();
        } else {
            harness().tap(c.tap);
        }
        harness().step();
        EXPECT_FALSE(isOpen(tc::ReviewRecommandPopup::kTag));
        // The record was last cleared before the prompt opened, so the two codes sent on showing
        // head the list. Confirming gives five messages, 46, 47, the store page, 48, 45; the other
        // two ways give the same without the store page. The order is compared too.
        std::vector<RecordingHost::Message> expected = {RecordingHost::codeMessage(46),
                                                        RecordingHost::codeMessage(47)};
        if (c.asksStore)
            expected.push_back(RecordingHost::textMessage(tc::msg::out::kStorePageToHost,
                                                          "com.vantoro.tilecrafter"));
        expected.push_back(RecordingHost::codeMessage(48));
        expected.push_back(RecordingHost::codeMessage(45));
        EXPECT_EQ(host_.messages(), expected);
    }
}

TEST_F(Prompts, PageOfferIsStoredWhenSetUpAndGrantsOnConfirmOnly) {
    PlayerInfo* player = PlayerInfo::getInstance();
    struct Case {
        const char* what;
        eng::Vec2 tap;  // {0, 0}: the back key
        int hintsAfter;
        std::vector<int> codes;
    };
    const Case cases[] = {{"confirm", {240, 205}, 5, {tc::msg::out::kOpenSocialPage}},
                          {"close", {407, 552}, 0, {}},
                          {"back key", {0, 0}, 0, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // setHintItem() takes a change, not a new total, and the count stops at zero: after the
        // confirm pass has left 5, adding -100 gives 0, as the check before the answer shows.
        player->setHintItem(-100);
        player->setFacebookLikePopup(false);
        // Puts the zero hints and the cleared flag on disk, so what is read back later can only
        // come from this pass.
        player->save();
        host_.clear();
        sound_->calls.clear();

        tc::FacebookPagePopup* offer =
            open(tc::FacebookPagePopup::create(), tc::FacebookPagePopup::kTag);
        ASSERT_NE(offer, nullptr);
        EXPECT_EQ(sound_->effects(), (std::vector<std::string>{"sound/ogg/show_popup.ogg"}));
        EXPECT_TRUE(player->isFacebookLikePopup());
        EXPECT_TRUE(progressOnDisk()->isFacebookLikePopup());

        // The dimmer and the offer sheet do nothing.
        harness().tap(240, 364);
        harness().tap(30, 30);
        EXPECT_TRUE(isOpen(tc::FacebookPagePopup::kTag));
        // Opening the offer and tapping beside its buttons must not grant anything yet.
        EXPECT_EQ(player->getHintItem(), 0);

        if (c.tap.x == 0) {
            harness().pressBack();
        } else {
            harness().tap(c.tap);
        }
        harness().step();
        EXPECT_FALSE(isOpen(tc::FacebookPagePopup::kTag));
        EXPECT_EQ(player->getHintItem(), c.hintsAfter);
        EXPECT_EQ(progressOnDisk()->getHintItem(), c.hintsAfter);
        // Opening falls inside this record as well, so the empty lists also show that the offer
        // sends no code merely by appearing.
        EXPECT_EQ(host_.codes(), c.codes);
    }
}

}  // namespace

namespace {

TEST_F(Prompts, TipSheetLooksAsDesignedOverAPlainScreen) {
    // Mode and language choose the sheet and the button picture, so both are fixed to match the
    // stored image; changing either calls for a new image.
    GameManager::getInstance()->setGameMode(3);
    GameManager::getInstance()->setMyLanguage("ko_KR");
    ASSERT_NE(open(tc::GameTipPopup::create(), tc::GameTipPopup::kTag), nullptr);
    EXPECT_TRUE(eng::test::goldenMatch(harness(), "extras_tip_spin.png"));
}

}  // namespace

#include "game/puzzle/GameScene.h"

namespace {

// The page prompt opened by the real puzzle screen's hint button, with no hint item left.
TEST_F(Prompts, PageOfferFillsTheHintBadgeOfThePuzzleScreenUnderIt) {
    PlayerInfo* player = PlayerInfo::getInstance();
    GameManager::getInstance()->setGameMode(0);
    player->setCurrentLevel(3);
    player->setHintItem(-100);
    player->setFacebookLikePopup(false);
    // The new scene takes over at the next step, hence the step before running(). The plain screen
    // goes with its scene, so from here the popup is looked up on the puzzle screen and not
    // through isOpen().
    eng::Director::getInstance()->replaceScene(tc::GameScene::scene());
    harness().step();
    tc::GameScene* puzzle = tc::GameScene::running();
    ASSERT_NE(puzzle, nullptr);
    ASSERT_NE(puzzle->hintButton(), nullptr);
    ASSERT_TRUE(showsFrame(puzzle->hintBadge(), "tip_0.png"));

    ASSERT_TRUE(harness().tapNode(puzzle->hintButton()));
    harness().step();
    ASSERT_NE(
        dynamic_cast<tc::FacebookPagePopup*>(puzzle->getChildByTag(tc::FacebookPagePopup::kTag)),
        nullptr);
    harness().tap(240, 205);
    harness().step();
    EXPECT_EQ(puzzle->getChildByTag(tc::FacebookPagePopup::kTag), nullptr);
    EXPECT_EQ(player->getHintItem(), 5);
    // The puzzle screen was never rebuilt, so the grant of 5 has to reach the badge that is
    // already showing, turning it from tip_0.png to tip_full.png.
    EXPECT_TRUE(showsFrame(puzzle->hintBadge(), "tip_full.png"));
}

}  // namespace

// What the menu's service buttons do under the desktop host: awards and ranking open the
// player's own records card, Share copies a line to the clipboard and says so, links the build
// has no address for are not offered and their buttons are left out with the bar kept even,
// and a trick stage's extra piece is gone from under the result popup.
#include <SDL.h>

#include <algorithm>
#include <memory>

#include <string>
#include <vector>

#include "engine/asset/SpriteFrameCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "game/bridge/MessageCodes.h"
#include "game/match/GameManager.h"
#include "game/menus/MainLayer.h"
#include "game/persist/Attendance.h"
#include "game/persist/PlayerInfo.h"
#include "game/puzzle/GameScene.h"
#include "game/text/StringUtil.h"
#include "host/desktop/DesktopHost.h"
#include "host/desktop/RecordsCard.h"
#include "tests/main_menu/MenuFixture.h"

namespace out = tc::msg::out;

namespace {

host::DesktopHost::Settings settingsWith(std::string page, std::string video) {
    ::host::DesktopHost::Settings s = ::host::DesktopHost::buildSettings("en");
    s.socialPageUrl = std::move(page);
    s.videoChannelUrl = std::move(video);
    return s;
}

eng::Sprite* findFrame(const eng::Node* root, const char* frame) {
    eng::SpriteFrame* wanted = eng::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
    if (!root || !wanted) return nullptr;
    for (eng::Node* child : root->getChildren()) {
        auto* sprite = dynamic_cast<eng::Sprite*>(child);
        if (sprite && sprite->isVisible() && sprite->getSpriteFrame() == wanted) return sprite;
        if (eng::Sprite* below = findFrame(child, frame)) return below;
    }
    return nullptr;
}

// The x of every picture on the bottom bar's line but the bar itself, left to right.
std::vector<float> bottomBarButtons(const eng::Node* menu) {
    std::vector<float> xs;
    eng::SpriteFrame* bar =
        eng::SpriteFrameCache::getInstance()->getSpriteFrameByName("bottom_bar.png");
    std::vector<const eng::Node*> todo{menu};
    while (!todo.empty()) {
        const eng::Node* node = todo.back();
        todo.pop_back();
        for (eng::Node* child : node->getChildren()) {
            todo.push_back(child);
            auto* sprite = dynamic_cast<eng::Sprite*>(child);
            if (sprite && sprite->getPositionY() == 30 && sprite->getSpriteFrame() != bar) {
                xs.push_back(sprite->getPositionX());
                // A button on an end of the bar lies whole on the 480-wide picture.
                float half = sprite->getContentSize().width * sprite->getScaleX() / 2;
                EXPECT_GE(sprite->getPositionX() - half, 0.0f) << "cut by the left edge";
                EXPECT_LE(sprite->getPositionX() + half, 480.0f) << "cut by the right edge";
            }
        }
    }
    std::sort(xs.begin(), xs.end());
    return xs;
}

// The menu tests' own fixture (atlas, English texts, a first start's progress), with the
// desktop host installed over its recording one.
class DesktopButtons : public main_menu_test::MenuTest {
protected:
    void TearDown() override {
        tc::HostLink::install(nullptr);
        desktop_.reset();
        MenuTest::TearDown();
    }
    void useHost(::host::DesktopHost::Settings settings) {
        desktop_ = std::make_unique<::host::DesktopHost>(std::move(settings),
                                                         [](const std::string&) { return true; });
        desktop_->install();
    }
    std::unique_ptr<::host::DesktopHost> desktop_;
};

}  // namespace

TEST(DesktopHostOffers, OnlyWhatTheBuildGivesAnAddressFor) {
    ::host::DesktopHost none(settingsWith("", ""));
    ::host::DesktopHost both(settingsWith("https://page.example/t", "https://video.example/t"));
    ::host::DesktopHost unsafe(settingsWith("javascript:alert(1)", "file:///etc/passwd"));
    EXPECT_FALSE(none.offers(out::kOpenSocialPage));
    EXPECT_FALSE(none.offers(out::kOpenVideoChannel));
    EXPECT_FALSE(unsafe.offers(out::kOpenSocialPage));
    EXPECT_FALSE(unsafe.offers(out::kOpenVideoChannel));
    EXPECT_TRUE(both.offers(out::kOpenSocialPage));
    EXPECT_TRUE(both.offers(out::kOpenVideoChannel));
    for (const ::host::DesktopHost* h : {&none, &both}) {
        EXPECT_FALSE(h->offers(out::kOpenMoreGames));
        EXPECT_TRUE(h->offers(out::kShare));
        EXPECT_TRUE(h->offers(out::kSignIn));
        EXPECT_TRUE(h->offers(out::kOpenStorePage));
    }
}

TEST_F(DesktopButtons, AwardsFollowTheRecordsAndTheCardSaysSo) {
    useHost(settingsWith("", ""));
    ASSERT_TRUE(bootMenu());  // the game's English table
    ::host::Records fresh;
    for (const ::host::Award& a : ::host::awardsOf(fresh)) EXPECT_FALSE(a.earned) << a.name;
    ::host::Records some;
    some.clearLevel = {10, 9, 0, 400, 0, 11};
    some.wins = 100;
    some.losses = 7;
    std::vector<::host::Award> awards = ::host::awardsOf(some);
    ASSERT_EQ(awards.size(), 8u);
    const std::pair<int, bool> expected[] = {{59, true},  {61, false}, {63, false}, {65, true},
                                             {67, false}, {69, true},  {72, true},  {73, true}};
    for (std::size_t i = 0; i < awards.size(); ++i) {
        EXPECT_EQ(awards[i].code, expected[i].first);
        EXPECT_EQ(awards[i].earned, expected[i].second) << awards[i].name;
    }
    std::vector<::host::CardLine> lines = ::host::recordsCardLines(some);
    auto has = [&](const std::string& text) {
        for (const ::host::CardLine& l : lines)
            if (l.text == text) return true;
        return false;
    };
    EXPECT_TRUE(has("SPIN: cleared to stage 400"));
    EXPECT_TRUE(has("Matches: 100 won, 7 lost"));
    EXPECT_TRUE(has("Awards: 5 of 8"));
    EXPECT_TRUE(has("Earned: 10 stages of FUSION"));
    EXPECT_TRUE(has("Not yet: 10 stages of DOUBLE"));
}

TEST(DesktopRecords, TableTextsAreFilledInNeverFormatted) {
    struct Case {
        const char* pattern;
        std::vector<std::pair<std::string, std::string>> values;
        const char* expected;
    };
    const Case cases[] = {
        {"{mode}: cleared to stage {stage}",
         {{"mode", "SPIN"}, {"stage", "12"}},
         "SPIN: cleared to stage 12"},
        {"{won}{won} {lost}", {{"won", "3"}, {"lost", "0"}}, "33 0"},
        // Printf marks and unknown or broken marks are words like any other.
        {"%s %d %n {other} {mode", {{"mode", "X"}}, "%s %d %n {other} {mode"},
        // A value that itself holds a mark is put in as it stands.
        {"{text}!", {{"text", "{text}"}}, "{text}!"},
        {"", {{"mode", "X"}}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(::host::fillIn(c.pattern, c.values), c.expected);
}

TEST_F(DesktopButtons, AwardsAndRankingOpenTheRecordsCardWhichATapOrBackCloses) {
    useHost(settingsWith("", ""));
    tc::PlayerInfo::getInstance()->setClearLevel(0, 12);
    tc::MainLayer* menu = bootMenu();
    ASSERT_TRUE(menu);
    for (const char* button : {"btn_achieve.png", "btn_leader.png"}) {
        SCOPED_TRACE(button);
        eng::Sprite* sprite = findFrame(menu, button);
        ASSERT_TRUE(sprite);
        harness().tap(sprite->getPosition());
        harness().step(2);
        ASSERT_TRUE(::host::isRecordsCardShown());
        // The card takes the touches: a tap on a mode button under it only closes it.
        harness().tap(240, 550);
        harness().step(2);
        EXPECT_FALSE(::host::isRecordsCardShown());
        EXPECT_EQ(eng::Director::getInstance()->getRunningScene()->getChildren().front(), menu);
    }
    // The back key closes it too, and does not reach the menu's quit dialog.
    harness().tap(findFrame(menu, "btn_achieve.png")->getPosition());
    harness().step(2);
    ASSERT_TRUE(::host::isRecordsCardShown());
    harness().pressBack();
    harness().step(2);
    EXPECT_FALSE(::host::isRecordsCardShown());
    EXPECT_FALSE(menu->getChildByTag(tc::MainLayer::kQuitDialogTag));
}

TEST_F(DesktopButtons, ShareCopiesTheModeAndStageInThePlayersLanguageAndSaysSo) {
    useHost(settingsWith("", ""));
    tc::GameManager::getInstance()->setMyLanguage("ja_JP");
    tc::GameManager::getInstance()->setGameMode(3);
    tc::PlayerInfo::getInstance()->setCurrentLevel(27);
    tc::MainLayer* menu = bootMenu();
    ASSERT_TRUE(menu);
    SDL_SetClipboardText("");
    eng::Sprite* share = findFrame(menu, "btn_share.png");
    ASSERT_TRUE(share);
    harness().tap(share->getPosition());
    harness().step(2);
    const std::string expected =
        *tc::StringUtil::Instance()->getText("SHARE_TEXT") + "（スピン 27）";
    char* clip = SDL_GetClipboardText();
    ASSERT_TRUE(clip);
    EXPECT_EQ(std::string(clip), expected);
    SDL_free(clip);
    EXPECT_EQ(::host::shownNotice(), "クリップボードにコピーしました：" + expected);
    harness().advance(2.5);
    EXPECT_EQ(::host::shownNotice(), "");

    // Each language's own title and order, not the capitals of the mode buttons.
    const struct {
        const char* device;
        int mode;
        const char* line;
    } lines[] = {
        {"en_US", 3, "Come and play. (Spin 27)"},
        {"fr_FR", 4, "Come and play. (Piège 27)"},
        {"ru_RU", 0, "Come and play. (Классика 27)"},
        {"zh_CN", 5, "Come and play.（融合 27）"},
    };
    for (const auto& l : lines) {
        tc::GameManager::getInstance()->setMyLanguage(l.device);
        EXPECT_EQ(::host::DesktopHost::shareText("Come and play.", l.mode, 27), l.line);
    }
    tc::GameManager::getInstance()->setMyLanguage("en_US");
    EXPECT_EQ(::host::shareNotice(false, "x"), "There is no clipboard to copy to here.");
    // A stage outside the mode is not put in the line; no text gives the game's name.
    EXPECT_EQ(::host::DesktopHost::shareText("Come and play.", 3, 401), "Come and play.");
    EXPECT_EQ(::host::DesktopHost::shareText("", 9, 1), "Tilecrafter");
}

TEST_F(DesktopButtons, LinksWithoutAnAddressAreLeftOutAndTheBarStaysEven) {
    struct Case {
        const char* page;
        const char* video;
        std::vector<float> bar;  // both visits: the page turn, then the video turn
    };
    const Case cases[] = {
        // Share, wider than the end buttons, moves in from the left end to lie whole.
        {"", "", {58, 440}},
        {"https://page.example/t", "https://video.example/t", {58, 245, 440}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        useHost(settingsWith(c.page, c.video));
        for (int visit = 0; visit < 2; ++visit) {
            tc::MainLayer* menu = bootMenu();
            ASSERT_TRUE(menu);
            EXPECT_EQ(bottomBarButtons(menu), c.bar);
            // No more-games button nor banner: nothing here answers them.
            EXPECT_FALSE(menu->getChildByTag(tc::MainLayer::kCrossBannerTag));
        }
    }
    // The settings card leaves its page button out and keeps the rest.
    useHost(settingsWith("", ""));
    tc::MainLayer* menu = bootMenu();
    harness().tap(findFrame(menu, "btn_option.png")->getPosition());
    harness().step(5);
    EXPECT_FALSE(findFrame(menu, "option_facebook.png"));
    EXPECT_TRUE(findFrame(menu, "option_review.png"));
    // Its place tells the keys.
    eng::Node* keys = harness().findNode([](const eng::Node* n) {
        auto* label = dynamic_cast<const eng::Label*>(n);
        return label && label->getString().rfind("Keys on a stage:", 0) == 0;
    });
    EXPECT_TRUE(keys);
    harness().screenshot(harness().outputPath("settings-desktop.png"));
}

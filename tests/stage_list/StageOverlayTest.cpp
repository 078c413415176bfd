// The frame around the stage list: the mode's title, the info button of the modes with a
// rule sheet, and the one way back to the menu.
#include <algorithm>
#include <cstdio>

#include "game/menus/MainLayer.h"
#include "game/text/StringUtil.h"
#include "tests/stage_list/StageListSupport.h"

namespace stage_list_test {
namespace {

using tc::StageUILayer;

int count49(const host::RecordingHost& host) {
    std::vector<int> codes = host.codes();
    return static_cast<int>(std::count(codes.begin(), codes.end(), 49));
}

bool onMenu() {
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    return scene && !scene->getChildren().empty() &&
           dynamic_cast<tc::MainLayer*>(scene->getChildren().front()) != nullptr;
}

TEST_F(StageListTest, InfoButtonOnlyInTheModesWithARuleSheet) {
    for (int mode = 0; mode < 6; ++mode) {
        SCOPED_TRACE(mode);
        open(mode, 0);
        StageUILayer* frame = overlay();
        ASSERT_NE(frame, nullptr);
        bool hasSheet = mode >= 3 && mode <= 5;
        EXPECT_EQ(frame->getButton(StageUILayer::kInfoId) != nullptr, hasSheet);
        ASSERT_NE(frame->getButton(StageUILayer::kBackId), nullptr);
        EXPECT_EQ(frame->getButton(StageUILayer::kBackId)->getPosition(), eng::Vec2(30, 691));
        char title[16];
        std::snprintf(title, sizeof title, "mode%d.png", mode);
        EXPECT_NE(harness().findNode([&](const eng::Node* n) {
            auto* sprite = dynamic_cast<const eng::Sprite*>(n);
            return sprite && showsFrame(sprite, title) &&
                   sprite->getPosition() == eng::Vec2(240, 687);
        }),
                  nullptr);

        harness().tap(450, 691);
        harness().step();
        EXPECT_EQ(frame->getChildByTag(StageUILayer::kTipTag) != nullptr, hasSheet);
        if (hasSheet) {
            // With the sheet open the back key belongs to it, not to the overlay.
            host_.clear();
            frame->onKeyReleased(eng::KeyCode::Back, nullptr);
            harness().advance(0.5);
            EXPECT_EQ(count49(host_), 0);
            EXPECT_FALSE(onMenu());
        }
    }
}

TEST_F(StageListTest, BackButtonAsksForTheAdvertisementAndLeavesAfterThePause) {
    open(0, 0);
    eng::Sprite* back = overlay()->getButton(StageUILayer::kBackId);
    ASSERT_NE(back, nullptr);
    // Pressing and sliding off does nothing and restores the button.
    harness().touchDown(0, 30, 691);
    EXPECT_EQ(back->getOpacity(), 100);
    harness().touchMove(0, 200, 500);
    EXPECT_EQ(back->getOpacity(), 255);
    harness().touchUp(0, 200, 500);
    harness().advance(0.5);
    EXPECT_EQ(count49(host_), 0);
    EXPECT_TRUE(onStageList());

    harness().tap(30, 691);
    EXPECT_EQ(count49(host_), 1);
    harness().advance(0.3);
    EXPECT_TRUE(onStageList());  // still working during the pause
    harness().advance(0.15);
    EXPECT_TRUE(onMenu());
}

// During the pause further backs change nothing: one advertisement, one scene change.
TEST_F(StageListTest, ASecondBackDuringThePauseIsIgnored) {
    struct Case {
        const char* what;
        bool firstByKey, secondByKey;
    } cases[] = {{"button, button", false, false},
                 {"button, key", false, true},
                 {"key, key", true, true},
                 {"key, button", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(0, 0);
        host_.clear();
        auto back = [&](bool byKey) {
            if (byKey)
                harness().pressBack();
            else
                harness().tap(30, 691);
        };
        back(c.firstByKey);
        harness().advance(0.2);
        back(c.secondByKey);
        harness().advance(0.1);
        back(c.secondByKey);
        EXPECT_EQ(count49(host_), 1);
        EXPECT_TRUE(onStageList());
        harness().advance(0.15);
        EXPECT_TRUE(onMenu());
        // The menu that came is the only one: no second change follows.
        eng::Scene* menu = eng::Director::getInstance()->getRunningScene();
        harness().advance(0.5);
        EXPECT_EQ(eng::Director::getInstance()->getRunningScene(), menu);
        EXPECT_EQ(count49(host_), 1);
    }
}

TEST_F(StageListTest, OtherKeysAndKeyPressesDoNothing) {
    open(4, 0);
    harness().platform().keyDown(eng::KeyCode::Back);
    harness().pressKey(eng::KeyCode::Enter);
    harness().advance(0.5);
    EXPECT_EQ(count49(host_), 0);
    EXPECT_TRUE(onStageList());
    harness().platform().keyUp(eng::KeyCode::Back);
    EXPECT_EQ(count49(host_), 1);
}

// While the rule sheet is open it takes every touch: the list neither scrolls nor starts.
TEST_F(StageListTest, OpenRuleSheetKeepsTouchesFromTheList) {
    open(5, 0);
    harness().tap(450, 691);
    harness().step();
    ASSERT_NE(overlay()->getChildByTag(StageUILayer::kTipTag), nullptr);
    tc::PlayerInfo::getInstance()->setCurrentLevel(9);
    harness().tap(75, 56);
    harness().drag({240, 500}, {240, 100}, 8);
    harness().step(2);
    EXPECT_TRUE(onStageList());
    EXPECT_EQ(tc::PlayerInfo::getInstance()->getCurrentLevel(), 9);
    EXPECT_FLOAT_EQ(list()->getScrollOffset(), 0);
}

TEST_F(StageListTest, GoldenPicture) {
    // The mode's name on the title plate comes from the table the game loads at launch.
    ASSERT_TRUE(tc::StringUtil::Instance()->loadTxt("en"));
    open(0, 10);
    harness().step(2);
    EXPECT_TRUE(eng::test::goldenMatch(harness(), "stage_list.png"));
}

}  // namespace
}  // namespace stage_list_test

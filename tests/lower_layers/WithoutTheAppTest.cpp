// Everything below the app links and runs without it. A screen that leads to one above it,
// the host's screen work and the game's bookkeeping of its own messages all go through what
// the app hands over at launch; until then they do nothing rather than fail. This program
// links every object of the lower layers and none of the app, so a call that still needs
// the app stops the build.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "game/bridge/Adapter.h"
#include "game/bridge/HostLink.h"
#include "game/popups/GameOverPopup.h"
#include "game/ui/ScreenFactory.h"
#include "tests/harness/HarnessTest.h"

namespace {

using tc::Adapter;
namespace screens = tc::screens;

// What each seam was asked for, in order.
std::vector<std::string> heard;

class HeardHost : public tc::HostLink {
public:
    void sendData(int code) override { heard.push_back("host " + std::to_string(code)); }
    void sendData(int, int, int) override {}
    void sendData(int, const char*) override {}
    void sendData(int, const char*, int) override {}
    void sendData(int, const char*, const char*, const char*) override {}
    void sendData(int, const unsigned char (&)[4]) override {}
    void ump_consentRequest() override {}
    void ump_showPrivacyOptions() override {}
    bool ump_getConsentOn() override { return false; }
    bool ump_getConsentProcessEnd() override { return false; }
};

eng::Scene* madeMenu = nullptr;

class WithoutTheApp : public eng::test::HarnessTest {
protected:
    void SetUp() override {
        HarnessTest::SetUp();
        heard.clear();
        madeMenu = nullptr;
        tc::HostLink::install(&host_);
    }
    void TearDown() override {
        // The links outlive a test: put back the state a program has before its launch.
        screens::setMakers({});
        Adapter::setHostWork({});
        Adapter::setSentWatch(nullptr);
        tc::HostLink::install(nullptr);
        HarnessTest::TearDown();
    }

    HeardHost host_;
};

TEST_F(WithoutTheApp, ScreensAreMadeOnlyByTheMakersGiven) {
    EXPECT_EQ(screens::mainMenu(), nullptr);
    EXPECT_EQ(screens::stageList(), nullptr);
    EXPECT_EQ(screens::puzzle(), nullptr);
    EXPECT_EQ(screens::intro(), nullptr);

    screens::Makers makers;
    makers.mainMenu = [] {
        heard.push_back("menu");
        return madeMenu = eng::Scene::create();
    };
    makers.puzzle = [] {
        heard.push_back("puzzle");
        return eng::Scene::create();
    };
    screens::setMakers(makers);
    eng::Scene* menu = screens::mainMenu();
    EXPECT_NE(menu, nullptr);
    EXPECT_EQ(menu, madeMenu);
    EXPECT_NE(screens::puzzle(), nullptr);
    // A maker left out still makes nothing.
    EXPECT_EQ(screens::stageList(), nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"menu", "puzzle"}));
}

TEST_F(WithoutTheApp, TheResultPopupLeavesForTheScreenTheAppMakes) {
    eng::Scene* puzzle = eng::Scene::create();
    ASSERT_TRUE(harness().bootScene(puzzle));
    tc::GameOverPopup* popup = tc::GameOverPopup::create(false);
    ASSERT_NE(popup, nullptr);
    puzzle->addChild(popup, 100, tc::GameOverPopup::kTag);
    harness().step();

    // No maker yet: the way out leads nowhere and the screen stays.
    popup->gotoMenu(0);
    harness().step(2);
    EXPECT_EQ(harness().runningScene(), puzzle);

    screens::Makers makers;
    makers.mainMenu = [] { return madeMenu = eng::Scene::create(); };
    screens::setMakers(makers);
    popup->gotoMenu(0);
    harness().step(2);
    ASSERT_NE(madeMenu, nullptr);
    EXPECT_EQ(harness().runningScene(), madeMenu);
}

TEST_F(WithoutTheApp, TheHostsScreenWorkIsWhatTheAppGave) {
    Adapter* adapter = Adapter::getInstance();
    adapter->gameStart(0);
    adapter->showInvitePopup(0);
    EXPECT_TRUE(heard.empty());

    Adapter::setHostWork({[] { heard.push_back("start"); }, [] { heard.push_back("invite"); }});
    adapter->showInvitePopup(0);
    adapter->gameStart(0);
    EXPECT_EQ(heard, (std::vector<std::string>{"invite", "start"}));
}

TEST_F(WithoutTheApp, TheSentWatchHearsEachPlainCodeBeforeTheHost) {
    Adapter* adapter = Adapter::getInstance();
    adapter->send(22);
    EXPECT_EQ(heard, (std::vector<std::string>{"host 22"}));

    heard.clear();
    Adapter::setSentWatch([](int code) { heard.push_back("watch " + std::to_string(code)); });
    adapter->send(22);
    adapter->send(7);
    // Only the plain form is watched: the others carry no match bookkeeping.
    adapter->send(26, 1, 2);
    EXPECT_EQ(heard, (std::vector<std::string>{"watch 22", "host 22", "watch 7", "host 7"}));
}

}  // namespace

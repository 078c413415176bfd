// The fixture of the menu tests: a headless harness with the shipped atlas and English
// texts, a recording host, a local date the test chooses, and the progress and game state
// put back to a first start's values (the singletons outlive a test in one process).
#pragma once

#include <ctime>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/asset/SpriteFrameCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "game/app/AchievementLink.h"
#include "game/match/GameManager.h"
#include "game/menus/MainLayer.h"
#include "game/persist/Attendance.h"
#include "game/persist/DataSaveManager.h"
#include "game/persist/PlayerInfo.h"
#include "game/text/StringUtil.h"
#include "host/recording/RecordingHost.h"
#include "tests/harness/HarnessTest.h"

namespace host {
// Messages in failure output as "50(MAINMENU,SELECT,SHARED)".
inline void PrintTo(const RecordingHost::Message& m, std::ostream* os) {
    *os << m.code << "(";
    const char* sep = "";
    for (const std::string& t : m.texts) *os << std::exchange(sep, ",") << t;
    for (int n : m.numbers) *os << std::exchange(sep, ",") << n;
    *os << ")";
}
}  // namespace host

namespace main_menu_test {

using Message = host::RecordingHost::Message;
using Form = host::RecordingHost::Form;

inline Message code(int c) {
    return host::RecordingHost::codeMessage(c);
}
inline Message event(const char* category, const char* action, const char* label) {
    return {Form::Event, 50, {}, {category, action, label}, {}};
}

// A local date by year and day of the year (0 for 1 January).
inline std::tm date(int year, int dayOfYear) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_yday = dayOfYear;
    tm.tm_hour = 12;
    return tm;
}

class MenuTest : public eng::test::HarnessTest {
protected:
    void SetUp() override {
        HarnessTest::SetUp();
        host.install();
        ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("pack.plist"));
        ASSERT_TRUE(tc::StringUtil::Instance()->loadTxt("en"));
        today = date(2026, 357);
        tc::Attendance::setLocalTimeSource([this] { return today; });
        tc::PlayerInfo* player = tc::PlayerInfo::getInstance();
        // The launch points the progress's achievement reports at the host; these tests start
        // at the menu, after it.
        tc::linkAchievementsToHost(*player);
        // Already rewarded today unless a test says otherwise.
        player->setAttendanceDay(tc::Attendance::today());
        player->setHintItem(-tc::PlayerInfo::kMaxHintItems);
        player->setHintItem(2);
        player->setSound(true);
        player->setAFK(false);
        player->setLoseCount(0);
        player->setCurrentLevel(1);
        tc::GameManager* game = tc::GameManager::getInstance();
        game->setGoogleSignIn(false);
        game->setNetwork(false);
        game->setReadyForStart(false);
        game->setNeedTouchRestore(false);
        game->setGameMode(0);
    }
    void TearDown() override {
        tc::Attendance::setLocalTimeSource({});
        HarnessTest::TearDown();
    }

    // Shows a new main menu (booting the harness on the first call) and steps one frame.
    tc::MainLayer* bootMenu() {
        if (!harness().runningScene()) {
            if (!harness().bootScene(tc::MainLayer::createScene())) return nullptr;
        } else {
            eng::Director::getInstance()->replaceScene(tc::MainLayer::createScene());
            harness().step();
        }
        return menu();
    }
    tc::MainLayer* menu() const {
        eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
        if (!scene || scene->getChildrenCount() == 0) return nullptr;
        return dynamic_cast<tc::MainLayer*>(scene->getChildren().front());
    }
    // The first layer of the running scene, as T.
    template <class T>
    T* screen() const {
        eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
        if (!scene || scene->getChildrenCount() == 0) return nullptr;
        return dynamic_cast<T*>(scene->getChildren().front());
    }
    // A bare scene with one plain layer to put a popup on.
    eng::Layer* bootBareScreen() {
        eng::Scene* scene = eng::Scene::create();
        eng::Layer* layer = eng::Layer::create();
        scene->addChild(layer);
        if (!harness().runningScene()) {
            if (!harness().bootScene(scene)) return nullptr;
        } else {
            eng::Director::getInstance()->replaceScene(scene);
            harness().step();
        }
        return layer;
    }
    static bool showsFrame(const eng::Node* node, const char* frame) {
        auto* sprite = dynamic_cast<const eng::Sprite*>(node);
        return sprite && sprite->getSpriteFrame() &&
               sprite->getSpriteFrame() ==
                   eng::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
    }
    std::vector<Message> sent() const { return host.messages(); }

    host::RecordingHost host;
    std::tm today{};
};

}  // namespace main_menu_test

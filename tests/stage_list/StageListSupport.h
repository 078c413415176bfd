// Shared set-up of the stage-list tests: the built atlas, a mode and a stored clear level,
// and finders for the list, its overlay and one stage's pool item.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/asset/SpriteFrameCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "game/match/GameManager.h"
#include "game/menus/StageScene.h"
#include "game/menus/StageUILayer.h"
#include "game/persist/DataSaveManager.h"
#include "game/persist/PlayerInfo.h"
#include "host/recording/RecordingHost.h"
#include "tests/harness/HarnessTest.h"

namespace stage_list_test {

// Where the value store keeps mode m's clear level (one above the mode number).
inline constexpr int kClearLevelId = 1;

class StageListTest : public eng::test::HarnessTest {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(std::string(TC_TEST_ASSET_DIR) + "/pack.plist"))
            GTEST_SKIP() << "content not built (build the tc_content target)";
        HarnessTest::SetUp();
        host_.install();
        ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("pack.plist"));
    }

    // Stores a clear level as the store would hold it (any value, even out of range) and
    // reloads the progress from it.
    static void setProgress(int mode, int clear) {
        tc::DataSaveManager::Instance()->saveInt(kClearLevelId + mode, clear);
        tc::PlayerInfo::getInstance()->load();
    }

    // Opens the list of `mode` with `clear` stages cleared (again and again in one test:
    // later openings replace the running scene). Any touch still down is lifted first.
    void open(int mode, int clear) {
        harness().touchCancel(0, 0, 0);
        tc::GameManager::getInstance()->setGameMode(mode);
        setProgress(mode, clear);
        if (!booted_) {
            ASSERT_TRUE(harness().bootScene(tc::StageScene::scene()));
            booted_ = true;
            return;
        }
        eng::Director::getInstance()->replaceScene(tc::StageScene::scene());
        harness().step();
        ASSERT_NE(list(), nullptr);
    }

    static tc::StageUILayer* overlay() {
        eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
        if (!scene) return nullptr;
        for (eng::Node* child : scene->getChildren())
            if (auto* layer = dynamic_cast<tc::StageUILayer*>(child)) return layer;
        return nullptr;
    }

    static tc::StageScene* list() {
        tc::StageUILayer* frame = overlay();
        if (!frame) return nullptr;
        for (eng::Node* child : frame->getChildren())
            if (auto* layer = dynamic_cast<tc::StageScene*>(child)) return layer;
        return nullptr;
    }

    // The pool item that currently shows `stage`, or null.
    static const tc::StageScene::Item* itemOf(int stage) {
        tc::StageScene* l = list();
        if (!l) return nullptr;
        for (int i = 0; i < tc::StageScene::kPoolSize; ++i)
            if (l->getItem(i).stage->getUserValue() == stage) return &l->getItem(i);
        return nullptr;
    }

    static bool showsFrame(const eng::Sprite* sprite, const char* frame) {
        return sprite->getSpriteFrame() ==
               eng::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
    }

    // True while the list's scene is the one running.
    static bool onStageList() { return list() != nullptr; }

    host::RecordingHost host_;
    bool booted_ = false;
};

}  // namespace stage_list_test

namespace stage_list_test {

// Whether any digit of `item`'s number is drawn: digits are the batch's sprites tagged 88
// on the stage image's spot.
inline bool numberShown(const tc::StageScene::Item& item) {
    const eng::Node* batch = item.stage->getParent();
    for (const eng::Node* child : batch->getChildren()) {
        if (child->getTag() != 88 || !child->isVisible()) continue;
        if (child->getPosition().distance(item.stage->getPosition()) < 45) return true;
    }
    return false;
}

}  // namespace stage_list_test

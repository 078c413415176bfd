// Shared set-up of the match tests: a fresh harness with a recording host installed and the
// game state as a new launch has it.
#pragma once

#include <gtest/gtest.h>

#include "engine/asset/SpriteFrameCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/time/Scheduler.h"
#include "game/bridge/HostEntryPoints.h"
#include "game/match/GameManager.h"
#include "host/recording/RecordingHost.h"
#include "tests/harness/HarnessTest.h"

namespace matchtest {

inline void resetGameState() {
    tc::GameManager* g = tc::GameManager::getInstance();
    g->setNetwork(false);
    g->setWin(true);
    g->setGameFinish(false);
    g->setReadyForStart(false);
    g->setEnemyStep(0);
    g->setEnemyWinCount(0);
    g->setEnemyLoseCount(0);
    g->resetStatus();
    g->setEnemyName("Player");
    g->setInviterName("");
    g->setEnemyNationalCode("none");
    g->setMyNationalCode("none");
    g->setGameMode(0);
}

class MatchTest : public eng::test::HarnessTest {
protected:
    void SetUp() override {
        HarnessTest::SetUp();
        resetGameState();
        host.install();
        // As the launch does: this thread is the engine's, host calls from it run at once.
        tc::host_entry::attachEngineThread();
    }
    void TearDown() override {
        eng::Director::getInstance()->getScheduler()->clearFunctionsQueuedForMainThread();
        tc::host_entry::discardQueuedWork();
        HarnessTest::TearDown();
        resetGameState();
    }
    // A match being joined against "Rival" of Japan, with the atlas its screens draw from.
    void joinMatchWithRival() {
        eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("pack.plist");
        game->setNetwork(true);
        game->setMyNationalCode("KR");
        game->setEnemyNationalCode("JP");
        game->setEnemyName("Rival");
    }
    tc::GameManager* game = tc::GameManager::getInstance();
    host::RecordingHost host;
};

}  // namespace matchtest

// Shared set-up of the puzzle screen tests: the built atlas, a fresh progress record, the
// recording host, a stage opened on the puzzle screen, and small helpers that find pieces and
// touch them the way a player would. The progress record is the process's own singleton, so
// each case wants a process of its own, as CTest runs them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "autoplay/Autoplayer.h"
#include "engine/asset/FileUtils.h"
#include "engine/asset/SpriteFrameCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "game/match/GameManager.h"
#include "game/persist/PlayerInfo.h"
#include "game/puzzle/GameScene.h"
#include "host/recording/RecordingHost.h"
#include "tests/harness/HarnessTest.h"

namespace puzzle_test {

inline bool contentBuilt() {
    return std::filesystem::exists(std::string(TC_TEST_ASSET_DIR) + "/pack.plist");
}

class PuzzleTest : public eng::test::HarnessTest {
protected:
    void SetUp() override {
        if (!contentBuilt()) GTEST_SKIP() << "content not built (build the tc_content target)";
        HarnessTest::SetUp();
        ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("pack.plist"));
        host = std::make_unique<host::RecordingHost>();
        host->install();
        tc::PlayerInfo* player = tc::PlayerInfo::getInstance();
        player->load();  // the fresh writable folder: a new player's record
        player->setClock([this] { return wallClock; });
        player->resetPlayCount();
        // The mode tips have been seen, so they do not cover the stages under test.
        if (tipsSeen())
            for (int mode = 3; mode <= 5; ++mode)
                for (int i = 0; i < 3; ++i) player->setGameTipShownTime(mode);
        tc::GameManager::getInstance()->setNetwork(false);
        tc::GameManager::getInstance()->setGameFinish(false);
    }
    virtual bool tipsSeen() const { return true; }

    void TearDown() override {
        tc::PlayerInfo::getInstance()->setClock({});
        tc::GameManager::getInstance()->setNetwork(false);
        HarnessTest::TearDown();
        host.reset();
    }

    // Opens the puzzle screen of a stage as the stage list does.
    tc::GameScene* open(int mode, int stage) {
        tc::GameManager::getInstance()->setGameMode(mode);
        tc::PlayerInfo::getInstance()->setCurrentLevel(stage);
        if (harness().runningScene()) {
            eng::Director::getInstance()->replaceScene(tc::GameScene::scene());
            harness().step();
        } else if (!harness().bootScene(tc::GameScene::scene())) {
            return nullptr;
        }
        return tc::GameScene::running();
    }

    // Stage files of our own, found before the shipped ones.
    void useOwnStageFiles() {
        ownFiles = harness().writablePath() + "/own-stages/";
        std::filesystem::create_directories(ownFiles + "level");
        std::filesystem::create_directories(ownFiles + "board");
        eng::FileUtils::getInstance()->addSearchPath(ownFiles, true);
    }
    void writeFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::string path = ownFiles + name;
        ASSERT_TRUE(eng::FileUtils::writeFileAtomically(path, bytes.data(), bytes.size()));
    }

    // Where a touch picks this cell of the piece (its picture's centre).
    static eng::Vec2 cellPoint(const tc::BlockNode* piece, std::size_t index = 0) {
        auto cells = piece->cellsTagged(tc::Block::kPieceTag);
        return piece->getPosition() + cells.at(index)->getPosition();
    }
    static eng::Vec2 centre(int column, int row) {
        return tc::GameScene::getPosition({float(column), float(row)});
    }
    // The cells of a piece on the grid.
    static std::vector<std::pair<int, int>> cellsOf(const tc::BlockNode* piece) {
        std::vector<std::pair<int, int>> out;
        for (const tc::Block* b : piece->cellsTagged(tc::Block::kPieceTag))
            out.push_back(
                {int(piece->cellPos.x + b->cellOffset.x), int(piece->cellPos.y + b->cellOffset.y)});
        return out;
    }
    // Drags piece `slot` by one of its cells so that its pivot lands on (column, row).
    void dragPieceTo(tc::GameScene* gs, int slot, int column, int row, int steps = 10) {
        const tc::BlockNode* piece = gs->piece(slot);
        eng::Vec2 grab = cellPoint(piece);
        harness().drag(grab, grab + (centre(column, row) - piece->getPosition()), steps);
    }
    // The built-in player on the running screen, stepped with the harness until it is done
    // or `seconds` of game time have passed (or `until` holds). Its status, or -1 when it did
    // not finish.
    int autoplay(int stages = 1, double seconds = 120, int* cleared = nullptr,
                 const std::function<bool()>& until = {}) {
        autoplay::Settings settings;
        settings.stages = stages;
        autoplay::Autoplayer player(settings, {});
        player.addStandardDrivers();
        int frames = int(seconds * 60);
        // Played without drawing, as the program's headless player does.
        eng::Director* director = eng::Director::getInstance();
        eng::RenderDevice* device = director->getRenderDevice();
        director->setRenderDevice(nullptr);
        for (int i = 0; i < frames && !player.isDone() && !(until && until()); ++i) {
            harness().step(1);
            player.tick();
        }
        director->setRenderDevice(device);
        if (cleared) *cleared = player.cleared();
        return player.isDone() ? player.status() : -1;
    }

    std::unique_ptr<host::RecordingHost> host;
    std::int64_t wallClock = 1'700'000'000;
    std::string ownFiles;
};

}  // namespace puzzle_test

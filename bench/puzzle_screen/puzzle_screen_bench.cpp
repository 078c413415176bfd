// The puzzle screen's costs on the largest classic stage (stage 1000, eleven pieces): one
// frame of engine and game work while a piece is dragged, without rasterising; building the
// screen (files read, 204 cells, pieces, shadows, outlines, scatter); and the draw calls of a
// frame, reported as a counter.
#include <benchmark/benchmark.h>

#include "engine/asset/SpriteFrameCache.h"
#include "engine/base/Ref.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "game/match/GameManager.h"
#include "game/persist/PlayerInfo.h"
#include "game/puzzle/GameScene.h"
#include "host/recording/RecordingHost.h"
#include "platform/headless/HeadlessPlatform.h"

using namespace tc;

namespace {

constexpr int kMode = 0;
constexpr int kStage = 1000;  // one of the classic stages with all eleven pieces

// A headless engine with the atlas, showing the puzzle screen of the stage.
struct Screen {
    host::RecordingHost host;
    eng::HeadlessPlatform platform;
    GameScene* game = nullptr;

    Screen() : platform(options()) {
        host.install();
        eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("pack.plist");
        eng::Director::getInstance()->setAnimationInterval(1.0 / 60);
        PlayerInfo::getInstance()->load();
        GameManager::getInstance()->setNetwork(false);
        GameManager::getInstance()->setGameMode(kMode);
        PlayerInfo::getInstance()->setCurrentLevel(kStage);
        eng::Director::getInstance()->runWithScene(GameScene::scene());
        platform.step(1);
        game = GameScene::running();
    }
    static eng::HeadlessOptions options() {
        eng::HeadlessOptions o;
        o.assetDir = TC_BENCH_ASSET_DIR;
        return o;
    }
};

void BM_DragFrame(benchmark::State& state) {
    Screen screen;
    if (!screen.game || screen.game->usedSlots() != GameScene::kSlots) {
        state.SkipWithError("stage 1000 did not open with eleven pieces");
        return;
    }
    eng::Director* director = eng::Director::getInstance();
    director->setRenderDevice(nullptr);  // draw lists are built, nothing is rasterised
    const BlockNode* piece = screen.game->piece(0);
    eng::Vec2 grab = piece->getPosition() + piece->cellsTagged(Block::kPieceTag)[0]->getPosition();
    screen.platform.touchDown(0, grab.x, grab.y);
    int i = 0;
    for (auto _ : state) {
        // Back and forth over the board, so the shadow snaps and the overlap test runs.
        float t = float(i++ % 120) / 120.0f;
        float dx = (t < 0.5f ? t : 1.0f - t) * 300.0f;
        screen.platform.touchMove(0, grab.x + dx, grab.y + dx * 0.8f);
        screen.platform.step(1);
    }
    screen.platform.touchUp(0, grab.x, grab.y);
}
BENCHMARK(BM_DragFrame)->Unit(benchmark::kMicrosecond);

void BM_BuildScreen(benchmark::State& state) {
    Screen screen;
    for (auto _ : state) {
        eng::Scene* scene = GameScene::scene();
        benchmark::DoNotOptimize(scene);
        eng::AutoreleasePool::instance().drain();  // the scene and all it built go again
    }
}
BENCHMARK(BM_BuildScreen)->Unit(benchmark::kMillisecond);

void BM_DrawCalls(benchmark::State& state) {
    Screen screen;
    eng::Renderer* renderer = eng::Director::getInstance()->getRenderer();
    for (auto _ : state) screen.platform.step(1);
    state.counters["draw_calls"] = renderer->drawCalls();
    state.counters["triangles"] = renderer->triangleCount();
}
BENCHMARK(BM_DrawCalls)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();

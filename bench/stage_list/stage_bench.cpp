// The stage list's frame while it glides through all 1,000 classic stages (timers, the
// glide and re-labelling, traversal and the batched vertices, nothing rasterised), and the
// cost of opening each screen of a stage's road: menu to list, list to puzzle screen,
// puzzle screen to menu (the scene built, entered and first drawn, nothing rasterised).
#include <benchmark/benchmark.h>

#include <functional>

#include "engine/app/Application.h"
#include "engine/asset/SpriteFrameCache.h"
#include "engine/input/EventDispatcher.h"
#include "engine/render/Renderer.h"
#include "engine/render/View.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "game/match/GameManager.h"
#include "game/menus/MainLayer.h"
#include "game/menus/StageScene.h"
#include "game/persist/DataSaveManager.h"
#include "game/persist/PlayerInfo.h"
#include "game/puzzle/GameScene.h"
#include "host/recording/RecordingHost.h"
#include "platform/headless/HeadlessPlatform.h"

namespace {

// A bare app: the view, the atlas and a first scene; the game's progress over the
// platform's temporary folder.
class BenchApp : public eng::ApplicationDelegate {
public:
    explicit BenchApp(std::function<eng::Scene*()> first) : first_(std::move(first)) {}
    bool applicationDidFinishLaunching() override {
        eng::Director* director = eng::Director::getInstance();
        eng::View* view = eng::View::create("tilecrafter");
        if (!view) return false;
        director->setView(view);
        view->setDesignResolutionSize(480, 800, eng::ResolutionPolicy::ExactFit);
        if (!eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("pack.plist"))
            return false;
        director->runWithScene(first_());
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

private:
    std::function<eng::Scene*()> first_;
};

plat::HeadlessOptions benchOptions() {
    plat::HeadlessOptions options;
    options.assetDir = TC_BENCH_ASSET_DIR;
    return options;
}

// Launches the app and lets it settle; from then on frames build their draw list and submit
// it nowhere, until the run ends.
class NoRaster {
public:
    NoRaster(plat::HeadlessPlatform& platform, BenchApp& app) {
        if (!platform.launch(app)) return;
        platform.step(2);
        device_ = eng::Director::getInstance()->getRenderDevice();
        eng::Director::getInstance()->setRenderDevice(nullptr);
        launched_ = true;
    }
    ~NoRaster() {
        if (launched_) eng::Director::getInstance()->setRenderDevice(device_);
    }
    NoRaster(const NoRaster&) = delete;
    NoRaster& operator=(const NoRaster&) = delete;
    bool launched() const { return launched_; }

private:
    eng::RenderDevice* device_ = nullptr;
    bool launched_ = false;
};

constexpr float kFrame = float(1.0 / 60.0);

tc::StageScene* runningList() {
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (!scene || scene->getChildren().empty()) return nullptr;
    for (eng::Node* child : scene->getChildren().front()->getChildren())
        if (auto* list = dynamic_cast<tc::StageScene*>(child)) return list;
    return nullptr;
}

// A fast flick of the finger: the list keeps its last step as speed and glides on.
void fling(float fromY, float toY) {
    eng::EventDispatcher* events = eng::Director::getInstance()->getEventDispatcher();
    events->dispatchTouch(eng::TouchPhase::Began, 0, {240, fromY});
    events->dispatchTouch(eng::TouchPhase::Moved, 0, {240, (fromY + toY) / 2});
    events->dispatchTouch(eng::TouchPhase::Moved, 0, {240, toY});
    events->dispatchTouch(eng::TouchPhase::Ended, 0, {240, toY});
}

void BM_StageListGlideFrame(benchmark::State& state) {
    host::RecordingHost host;
    host.install();
    plat::HeadlessPlatform platform(benchOptions());
    tc::GameManager::getInstance()->setGameMode(0);
    // Every stage cleared: every stage shows its number, the most digits to draw.
    tc::DataSaveManager::Instance()->saveInt(1, 1000);
    tc::PlayerInfo::getInstance()->load();
    BenchApp app([] { return tc::StageScene::scene(); });
    NoRaster run(platform, app);
    if (!run.launched() || !runningList()) {
        state.SkipWithError("the stage list did not open");
        return;
    }
    eng::Director* director = eng::Director::getInstance();
    tc::StageScene* list = runningList();
    bool towardsStart = true;  // opened at the end of the list
    long long frames = 0, flings = 0, relabels = 0, trips = 0;
    int lastBase = list->getRowBase();
    for (auto _ : state) {
        if (list->getVelocity() == 0) {
            state.PauseTiming();
            if (list->getScrollIndex() == 0 && towardsStart) {
                towardsStart = false;
                ++trips;
            } else if (list->getScrollIndex() == list->getLastRowBaseOffset() && !towardsStart) {
                towardsStart = true;
                ++trips;
            }
            if (towardsStart)
                fling(40, 640);  // rows up: back towards stage 1
            else
                fling(640, 40);
            ++flings;
            state.ResumeTiming();
        }
        director->mainLoop(kFrame);
        ++frames;
        if (list->getRowBase() != lastBase) {
            ++relabels;
            lastBase = list->getRowBase();
        }
        benchmark::DoNotOptimize(director->getRenderer()->vertices().data());
    }
    state.counters["flings"] = double(flings);
    state.counters["frames_with_relabel_pct"] =
        frames ? 100.0 * double(relabels) / double(frames) : 0;
    state.counters["end_to_end_trips"] = double(trips);
    state.counters["vertices"] = double(director->getRenderer()->vertices().size());
}
BENCHMARK(BM_StageListGlideFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// One scene change: the new scene built, the old one left, the new one entered and drawn
// once (nothing rasterised), then the way back made ready outside the timing.
void benchOpening(benchmark::State& state, int mode, const std::function<eng::Scene*()>& from,
                  const std::function<eng::Scene*()>& to) {
    host::RecordingHost host;
    host.install();
    plat::HeadlessPlatform platform(benchOptions());
    tc::GameManager::getInstance()->setGameMode(mode);
    tc::PlayerInfo::getInstance()->setCurrentLevel(1);
    BenchApp app(from);
    NoRaster run(platform, app);
    if (!run.launched()) {
        state.SkipWithError("launch failed");
        return;
    }
    eng::Director* director = eng::Director::getInstance();
    for (auto _ : state) {
        director->replaceScene(to());
        director->mainLoop(kFrame);
        state.PauseTiming();
        director->replaceScene(from());
        director->mainLoop(kFrame);
        state.ResumeTiming();
    }
}

void BM_OpenStageListFromMenu(benchmark::State& state) {
    benchOpening(
        state, 0, [] { return tc::MainLayer::createScene(); },
        [] { return tc::StageScene::scene(); });
}
BENCHMARK(BM_OpenStageListFromMenu)->Unit(benchmark::kMillisecond);

void BM_OpenPuzzleFromStageList(benchmark::State& state) {
    benchOpening(
        state, 0, [] { return tc::StageScene::scene(); }, [] { return tc::GameScene::scene(); });
}
BENCHMARK(BM_OpenPuzzleFromStageList)->Unit(benchmark::kMillisecond);

void BM_OpenMenuFromPuzzle(benchmark::State& state) {
    benchOpening(
        state, 0, [] { return tc::GameScene::scene(); },
        [] { return tc::MainLayer::createScene(); });
}
BENCHMARK(BM_OpenMenuFromPuzzle)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

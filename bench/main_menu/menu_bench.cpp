// Opening the main menu on the headless platform with the shipped atlas: the menu's set-up
// alone (sprites, title animation, banners, timers), and the whole change of screen (the
// old menu leaves, the new one is built, entered and drawn once). The attendance card is
// not due, as on every visit but the first of a day.
#include <benchmark/benchmark.h>

#include "engine/asset/SpriteFrameCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "game/menus/MainLayer.h"
#include "game/persist/Attendance.h"
#include "game/persist/PlayerInfo.h"
#include "platform/headless/HeadlessPlatform.h"

namespace {

class MenuBench {
public:
    MenuBench() : platform_(options()) {
        if (!platform_.isReady() ||
            !eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("pack.plist"))
            return;
        tc::PlayerInfo::getInstance()->setAttendanceDay(tc::Attendance::today());
        eng::Director::getInstance()->runWithScene(tc::MainLayer::createScene());
        platform_.step(1);
        ready_ = true;
    }
    bool ready() const { return ready_; }
    plat::HeadlessPlatform& platform() { return platform_; }

private:
    static plat::HeadlessOptions options() {
        plat::HeadlessOptions o;
        o.assetDir = TC_BENCH_ASSET_DIR;
        return o;
    }
    plat::HeadlessPlatform platform_;
    bool ready_ = false;
};

void BM_MainMenuSetUp(benchmark::State& state) {
    MenuBench bench;
    if (!bench.ready()) {
        state.SkipWithError("no headless platform or atlas");
        return;
    }
    // A menu whose set-up failed would be an empty scene, and very quick to build.
    eng::Scene* probe = tc::MainLayer::createScene();
    std::size_t nodes = 0;
    if (probe && probe->getChildrenCount() == 1) {
        for (eng::Node* child : probe->getChildren().front()->getChildren())
            nodes += 1 + child->getChildrenCount();
    }
    state.counters["nodes"] = static_cast<double>(nodes);
    if (nodes < 15) {
        state.SkipWithError("the menu was not built");
        return;
    }
    for (auto _ : state) {
        eng::Scene* scene = tc::MainLayer::createScene();
        benchmark::DoNotOptimize(scene);
        // What the frame after would do: the unused menu goes.
        eng::AutoreleasePool::instance().drain();
    }
}
BENCHMARK(BM_MainMenuSetUp)->Unit(benchmark::kMillisecond);

void BM_OpenMainMenu(benchmark::State& state) {
    MenuBench bench;
    if (!bench.ready()) {
        state.SkipWithError("no headless platform or atlas");
        return;
    }
    for (auto _ : state) {
        eng::Director::getInstance()->replaceScene(tc::MainLayer::createScene());
        bench.platform().step(1);
    }
}
BENCHMARK(BM_OpenMainMenu)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

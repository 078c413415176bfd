// Engine cost of one frame of a puzzle-shaped scene: first without rasterising (timers,
// actions, traversal, transforms and the batched vertices), then a whole headless frame
// drawn by the software renderer.
#include <benchmark/benchmark.h>

#include "PuzzleScene.h"
#include "engine/app/Application.h"
#include "engine/render/Renderer.h"
#include "engine/render/View.h"
#include "engine/render/sdl/SdlRenderDevice.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "platform/headless/HeadlessPlatform.h"

namespace {

void BM_PuzzleFrameWithoutRaster(benchmark::State& state) {
    plat::HeadlessPlatform platform;
    bench::PuzzleApp app;
    if (!platform.launch(app)) {
        state.SkipWithError("the headless platform did not start");
        return;
    }
    platform.step(2);  // scene entered, label textures made
    eng::Director* director = eng::Director::getInstance();
    eng::RenderDevice* device = director->getRenderDevice();
    director->setRenderDevice(nullptr);  // build the draw list, submit it nowhere
    const float dt = float(1.0 / 60.0);
    for (auto _ : state) {
        director->mainLoop(dt);
        benchmark::DoNotOptimize(director->getRenderer()->vertices().data());
    }
    const eng::Renderer* renderer = director->getRenderer();
    state.counters["draw_calls"] = double(renderer->batches().size());
    state.counters["triangles"] = double(renderer->triangleCount());
    state.counters["vertices"] = double(renderer->vertices().size());
    director->setRenderDevice(device);
}
BENCHMARK(BM_PuzzleFrameWithoutRaster)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_PuzzleFrameHeadlessSoftware(benchmark::State& state) {
    plat::HeadlessPlatform platform;
    bench::PuzzleApp app;
    if (!platform.launch(app)) {
        state.SkipWithError("the headless platform did not start");
        return;
    }
    platform.step(2);
    for (auto _ : state) platform.step(1);
    auto* device = static_cast<eng::SdlRenderDevice*>(platform.device());
    state.counters["draw_calls"] = double(device->drawCallsLastFrame());
}
BENCHMARK(BM_PuzzleFrameHeadlessSoftware)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();

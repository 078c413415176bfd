// Times an app's launch to its first drawn frame on the headless platform, every round from
// cold: a new platform (empty texture and frame caches) and closed fonts, with the tearing
// down left out of the time. The launch benchmarks of the engine and of the game share it.
#pragma once

#include <benchmark/benchmark.h>

#include <optional>

#include "engine/app/Application.h"
#include "engine/text/TextLayout.h"
#include "platform/headless/HeadlessPlatform.h"

namespace bench {

inline void timeColdLaunches(benchmark::State& state, eng::ApplicationDelegate& app,
                             const plat::HeadlessOptions& options = {}) {
    for (auto _ : state) {
        std::optional<plat::HeadlessPlatform> platform;
        platform.emplace(options);
        if (!platform->launch(app)) {
            state.SkipWithError("launch failed");
            break;
        }
        platform->step(1);
        state.PauseTiming();
        platform.reset();
        eng::TextLayout::getInstance()->reset();
        state.ResumeTiming();
    }
}

}  // namespace bench

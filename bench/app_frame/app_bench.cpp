// The app frame's costs: a full progress save (three files written beside and flushed to
// disk, the commit record replaced and its folder synced, the files renamed into place;
// kept under 10 ms) and launch to the logo screen's first frame (platform,
// progress load, host questions, atlas, logo image, first drawing).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/support/ColdLaunch.h"
#include "game/app/AppDelegate.h"
#include "game/persist/DataSaveManager.h"
#include "game/persist/PlayerInfo.h"
#include "host/recording/RecordingHost.h"
#include "platform/common/PlatformSetup.h"
#include "platform/headless/HeadlessPlatform.h"

using namespace tc;

namespace {

void BM_PlayerInfoSave(benchmark::State& state) {
    std::string folder = plat::makeTemporaryFolder("tilecrafter-save-bench-");
    if (folder.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    DataSaveManager store(folder);
    PlayerInfo player(&store);
    player.load();
    int day = 0;
    for (auto _ : state) {
        // What a setter that saves does: change a field, write everything.
        player.setAttendanceDay(++day);
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_PlayerInfoSave)->Unit(benchmark::kMillisecond);

void BM_LaunchToLogoFirstFrame(benchmark::State& state) {
    host::RecordingHost host;
    host.install();
    AppDelegate app;
    plat::HeadlessOptions options;
    options.assetDir = TC_BENCH_ASSET_DIR;
    bench::timeColdLaunches(state, app, options);
}
BENCHMARK(BM_LaunchToLogoFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

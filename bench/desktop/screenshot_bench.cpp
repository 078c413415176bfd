// A screenshot's PNG encoding, on a frame of the puzzle-shaped scene drawn by the headless
// platform and on the game's own main menu and stage (their golden pictures): what each
// saved picture costs the frame it is taken in.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "PuzzleScene.h"
#include "core/png/Png.h"
#include "engine/app/Application.h"
#include "engine/asset/Image.h"
#include "engine/render/View.h"
#include "engine/scene/Director.h"
#include "platform/headless/HeadlessPlatform.h"

namespace {

// Launch and pixel readback run once, ahead of the loop, so only the encoder is timed. Each pass
// encodes the same frame into a fresh vector, which puts the allocation and release of the output
// inside the measurement.
void BM_EncodeScreenshot(benchmark::State& state) {
    plat::HeadlessPlatform platform;
    bench::PuzzleApp app;
    if (!platform.launch(app)) {
        state.SkipWithError("launch failed");
        return;
    }
    // The steps have to come before readPixels, which then reads back a frame with the scene in
    // it.
    platform.step(2);
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    if (!platform.readPixels(w, h, rgba)) {
        state.SkipWithError("no pixels");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::vector<std::uint8_t> png = tc::png::encode(w, h, 4, rgba);
        // Written on each pass and read after the loop; the input does not change, so the last
        // size stands for the whole run.
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["png_kB"] = double(bytes) / 1024.0;
}
BENCHMARK(BM_EncodeScreenshot)->Unit(benchmark::kMillisecond);

void BM_EncodeGameScreen(benchmark::State& state, const char* golden) {
    std::string path = std::string(TC_BENCH_SOURCE_DIR "/tests/golden/") + golden;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::vector<std::uint8_t> file;
    if (f) {
        // An int, not a char, so that EOF stays distinct from a data byte of 0xFF.
        int c;
        while ((c = std::fgetc(f)) != EOF) file.push_back(std::uint8_t(c));
        std::fclose(f);
    }
    eng::Image image;
    // A file that did not open leaves the vector empty, so it ends here with the same error as a
    // picture that does not decode. The read and the decode stay outside the timing.
    if (file.empty() || !image.initWithImageData(file.data(), file.size())) {
        state.SkipWithError("cannot read the golden picture");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::vector<std::uint8_t> png = tc::png::encode(image.width, image.height, 4, image.rgba);
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["png_kB"] = double(bytes) / 1024.0;
}
BENCHMARK_CAPTURE(BM_EncodeGameScreen, menu, "menus_main_menu.png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EncodeGameScreen, stage, "puzzle_classic_25.png")
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

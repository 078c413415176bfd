// Solver speed on the pentomino rectangles: every solution of 6x10, 5x12, 4x15 and 3x20 with
// turns and mirrors, single-threaded. The counters show the solutions found, so a fast but
// wrong run is visible at once.
#include <benchmark/benchmark.h>

#include "tools/stages/lib/Pentominoes.h"

using namespace tc::stagetools;

static void countAll(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const CoverProblem problem = pentominoRectangle(width, height);
    CoverResult last;
    for (auto _ : state) {
        CoverSolver solver(problem);
        last = solver.solve();
        benchmark::DoNotOptimize(last.solutions);
    }
    state.counters["solutions"] = static_cast<double>(last.solutions);
    state.counters["nodes"] = static_cast<double>(last.nodes);
    if (!last.complete) state.SkipWithError("search did not complete");
}
BENCHMARK(countAll)->Args({10, 6})->Args({12, 5})->Args({15, 4})->Args({20, 3})->Unit(
    benchmark::kMillisecond);

// Every solution handed out one by one, sorting out turned and mirrored copies for the
// "up to symmetry" figure; `quarter` searches a quarter of the tree and makes the images.
template <RectangleCount (*count)(int, int)>
static void countWithImages(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    RectangleCount last;
    for (auto _ : state) {
        last = count(width, height);
        benchmark::DoNotOptimize(last.all);
    }
    state.counters["solutions"] = static_cast<double>(last.all);
    state.counters["distinct"] = static_cast<double>(last.upToSymmetry);
    state.counters["nodes"] = static_cast<double>(last.nodes);
}
static void distinctFull(benchmark::State& s) {
    countWithImages<countPentominoRectangle>(s);
}
static void distinctQuarter(benchmark::State& s) {
    countWithImages<countPentominoRectangleBySymmetry>(s);
}
BENCHMARK(distinctFull)
    ->Args({10, 6})
    ->Args({12, 5})
    ->Args({15, 4})
    ->Args({20, 3})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(distinctQuarter)
    ->Args({10, 6})
    ->Args({12, 5})
    ->Args({15, 4})
    ->Args({20, 3})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

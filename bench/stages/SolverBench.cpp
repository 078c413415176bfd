// Solver speed on the pentomino rectangles: every solution of 6x10, 5x12, 4x15 and 3x20 with
// turns and mirrors, single-threaded, with and without the pruning of parts that cannot be
// filled. The counters show the solutions found, so a fast but
// wrong run is visible at once.
#include <benchmark/benchmark.h>

#include "tools/stages/lib/Pentominoes.h"

using namespace tc::stagetools;

template <bool PruneSplits>
static void countAllWith(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    CoverProblem problem = pentominoRectangle(width, height);
    problem.pruneSplits = PruneSplits;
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
static void countAll(benchmark::State& s) {
    countAllWith<true>(s);
}
// The same search without turning back from parts the pieces left cannot fill: what that
// pruning costs and saves.
static void countAllNoSplitPruning(benchmark::State& s) {
    countAllWith<false>(s);
}
// The four rectangles, width and height.
static void rectangles(benchmark::internal::Benchmark* b) {
    b->Args({10, 6})->Args({12, 5})->Args({15, 4})->Args({20, 3})->Unit(benchmark::kMillisecond);
}
BENCHMARK(countAll)->Apply(rectangles);
BENCHMARK(countAllNoSplitPruning)->Apply(rectangles);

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
BENCHMARK(distinctFull)->Apply(rectangles);
BENCHMARK(distinctQuarter)->Apply(rectangles);

BENCHMARK_MAIN();

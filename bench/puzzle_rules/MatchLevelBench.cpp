// A match round's level on board 999 as the screen makes it (createLevel: the generator, the
// pieces, the scatter), timed one level at a time over 10,000 seeds and all three rounds. The
// counters give the 50th and 99th percentile and the slowest level in microseconds, and the
// most tries any level needed; the budget is 1 ms per level at the 99th percentile.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <vector>

#include "game/rules/StageLoader.h"

using namespace tc::rules;
using namespace tc::stage;

namespace {

BoardMask matchBoard() {
    std::ifstream in(std::string(TC_BENCH_STAGE_DIR) + "/" + boardFileName(kMatchBoard),
                     std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    BoardMask board;
    readBoard(bytes, board);
    return board;
}

constexpr unsigned kSeeds = 10000;

void createLevelOverSeeds(benchmark::State& state) {
    const BoardMask board = matchBoard();
    if (board.boardCellCount() == 0) {
        state.SkipWithError("board 999 is missing");
        return;
    }
    std::vector<double> micros;
    micros.reserve(kSeeds * 3);
    int failures = 0, mostTries = 0;
    for (auto _ : state) {
        micros.clear();
        for (unsigned seed = 1; seed <= kSeeds; ++seed) {
            PlatformRand rand(seed);
            PuzzleGrid grid(board);
            std::vector<GamePiece> pieces;
            for (int round = 0; round < 3; ++round) {
                const auto start = std::chrono::steady_clock::now();
                const bool made = buildMatchRound(grid, pieces, round, rand);
                if (made) scatterOnGrid(grid, pieces);
                const auto end = std::chrono::steady_clock::now();
                benchmark::DoNotOptimize(pieces.data());
                micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
                failures += !made;
            }
        }
    }
    // Tries per level, from the generator alone (the same draws as above).
    for (unsigned seed = 1; seed <= kSeeds; ++seed) {
        PlatformRand rand(seed);
        for (int round = 0; round < 3; ++round)
            if (const auto made = generateMatchLevel(board, round, rand))
                mostTries = std::max(mostTries, made->attempts);
    }
    std::sort(micros.begin(), micros.end());
    auto at = [&](double q) { return micros[static_cast<std::size_t>(q * (micros.size() - 1))]; };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = micros.back();
    state.counters["levels"] = static_cast<double>(micros.size());
    state.counters["failed"] = failures;
    state.counters["most_tries"] = mostTries;
    if (failures) state.SkipWithError("a level did not come out");
}
BENCHMARK(createLevelOverSeeds)->Unit(benchmark::kMillisecond)->Iterations(3);

// One round's generator alone, for a steady per-level figure.
void generateOneLevel(benchmark::State& state) {
    const BoardMask board = matchBoard();
    const int round = static_cast<int>(state.range(0));
    unsigned seed = 1;
    for (auto _ : state) {
        PlatformRand rand(seed++);
        auto made = generateMatchLevel(board, round, rand);
        benchmark::DoNotOptimize(made);
    }
}
BENCHMARK(generateOneLevel)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();

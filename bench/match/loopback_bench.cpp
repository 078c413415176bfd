// A snapshot's trip between two desktop match hosts over loopback: handed over by one
// side's game, encoded, sent by ENet, decoded, checked and given to the other side's game.
// Reports the median and the 99th percentile of the trip, in milliseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "host/desktop/MatchLink.h"

using namespace host;
using Clock = std::chrono::steady_clock;

namespace {

// Set by the hosts' callbacks and polled by the benchmark, hence atomic. The initial -1 lies
// outside the 16-bit serials, so it cannot pass for a snapshot.
std::atomic<int> received{-1};
std::atomic<bool> started{false}, asked{false};

// Callbacks for either host. `listening` decides which flag each may set: the listener reports
// being asked, through code 18, and the connecting side reports the start of the game.
MatchSession::Core core(bool listening) {
    MatchSession::Core c;
    c.receive = [](int) {};
    c.receiveDataII = [](int, int) {};
    c.receiveChar = [listening](int code, const char*) {
        if (listening && code == 18) asked = true;
    };
    // Rebuilds the serial from its low byte and high byte: 0x34, 0x12 gives 0x1234.
    c.receiveBytes = [](const unsigned char* b, std::size_t) { received = b[0] | (b[1] << 8); };
    c.gameStart = [listening] {
        if (!listening) started = true;
    };
    c.ownCard = [] { return wire::PlayerCard{"Bench", "KR", 0, 0}; };
    return c;
}

// Yields instead of sleeping, as a sleep would add its own granularity to the measured trip. The
// condition is checked once more after the deadline, so a change at the last moment still counts.
template <class F>
bool waitFor(F condition) {
    auto end = Clock::now() + std::chrono::seconds(5);
    while (!condition() && Clock::now() < end) std::this_thread::yield();
    return condition();
}

void BM_SnapshotOverLoopback(benchmark::State& state) {
    MatchLink::Options listen;
    listen.listen = true;
    MatchLink a(listen, core(true));
    std::string error;
    if (!a.start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    a.gameCanAsk();
    MatchLink::Options connect;
    // The port is known only once `a` has started, so the listener has to come first.
    connect.port = a.port();
    MatchLink b(connect, core(false));
    if (!b.start(error) || !waitFor([] { return asked.load(); })) {
        state.SkipWithError("no connection");
        return;
    }
    // Sent only after code 18 has reached a's game; the loop then waits for b's game to start, so
    // no snapshot is sent before the match.
    a.fromGame(19);
    if (!waitFor([] { return started.load(); })) {
        state.SkipWithError("no match");
        return;
    }
    std::vector<double> trips;
    int serial = 0;
    for (auto _ : state) {
        // Kept to 16 bits because the snapshot carries it in two bytes. It differs from the
        // previous serial, so an earlier arrival cannot satisfy the wait.
        serial = (serial + 1) & 0xFFFF;
        // Taken before the hand-over, so encoding is part of the trip. Only one snapshot is under
        // way at a time.
        auto sent = Clock::now();
        a.fromGameSnapshot({std::uint8_t(serial & 0xFF), std::uint8_t(serial >> 8), 0, 0});
        if (!waitFor([serial] { return received.load() == serial; })) {
            state.SkipWithError("a snapshot was lost");
            return;
        }
        trips.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
    }
    std::sort(trips.begin(), trips.end());
    // With the 1000 trips of a full run, these are the sorted entries at index 500 and 990.
    state.counters["p50_ms"] = trips[trips.size() / 2];
    state.counters["p99_ms"] = trips[std::min(trips.size() - 1, trips.size() * 99 / 100)];
}
// Real time, because the trip is mostly work and waiting that this thread's CPU time would not
// describe.
BENCHMARK(BM_SnapshotOverLoopback)->Iterations(1000)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

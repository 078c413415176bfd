// A snapshot's trip from one desktop link's game to the other's, through a real
// tilecrafter-matchd on loopback (handed over, sent by ENet to the service, checked,
// refereed, relayed, decoded, given to the other game), beside the same trip between two
// directly connected links, in one run. Reports the median and 99th percentile in ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/ChildProcess.h"
#include "host/desktop/MatchLink.h"
#include "host/desktop/ServiceLink.h"

using namespace host;
using Clock = std::chrono::steady_clock;

namespace {

struct Side {
    std::atomic<int> received{-1};
    std::atomic<bool> started{false}, asked{false};
    MatchSession::Core core() {
        MatchSession::Core c;
        c.receive = [](int) {};
        c.receiveDataII = [](int, int) {};
        c.receiveChar = [this](int code, const char*) {
            if (code == 18) asked = true;
        };
        c.receiveBytes = [this](const unsigned char* b, std::size_t) {
            received = b[0] | (b[1] << 8);
        };
        c.gameStart = [this] { started = true; };
        c.ownCard = [] { return wire::PlayerCard{"Bench", "KR", 0, 0}; };
        return c;
    }
};

template <class F>
bool waitFor(F condition, double seconds = 5) {
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (!condition() && Clock::now() < end) std::this_thread::yield();
    return condition();
}

// Sends `iterations` snapshots from `from` and times each until `to` has it.
template <class Link>
void time(benchmark::State& state, Link& from, Side& to) {
    std::vector<double> trips;
    int serial = 0;
    for (auto _ : state) {
        serial = (serial + 1) & 0xFFFF;
        auto sent = Clock::now();
        from.fromGameSnapshot({std::uint8_t(serial & 0xFF), std::uint8_t(serial >> 8), 0, 0});
        if (!waitFor([&] { return to.received.load() == serial; })) {
            state.SkipWithError("a snapshot was lost");
            return;
        }
        trips.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        // The game sends one every 0.5 s; a short pause keeps the links from batching.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::sort(trips.begin(), trips.end());
    state.counters["p50_ms"] = trips[trips.size() / 2];
    state.counters["p99_ms"] = trips[std::min(trips.size() - 1, trips.size() * 99 / 100)];
}

void BM_SnapshotDirect(benchmark::State& state) {
    Side a, b;
    MatchLink::Options listen;
    listen.listen = true;
    MatchLink la(listen, a.core());
    std::string error;
    if (!la.start(error)) return state.SkipWithError(error.c_str());
    la.gameCanAsk();
    MatchLink::Options connect;
    connect.port = la.port();
    MatchLink lb(connect, b.core());
    if (!lb.start(error) || !waitFor([&] { return a.asked.load(); }))
        return state.SkipWithError("no connection");
    la.fromGame(19);
    if (!waitFor([&] { return b.started.load(); })) return state.SkipWithError("no match");
    time(state, lb, a);
}
BENCHMARK(BM_SnapshotDirect)->Iterations(1000)->UseRealTime();

void BM_SnapshotThroughService(benchmark::State& state) {
    // The service on a port of its own choosing, read back from its first line. Snapshots
    // go out far faster here than a game sends them: the rate limit is lifted.
    bench::ChildProcess service(TC_MATCHD_BIN, {"--listen", "0", "--message-rate", "5000"});
    std::string line = service.line();
    std::size_t at = line.find("enet port ");
    int port = at == std::string::npos ? 0 : std::atoi(line.c_str() + at + 10);
    {
        Side a, b;
        ServiceLink::Options opt;
        opt.port = std::uint16_t(port);
        ServiceLink la(opt, a.core()), lb(opt, b.core());
        std::string error;
        la.gameCanAsk();
        lb.gameCanAsk();
        if (!port || !la.start(error) ||
            !waitFor([&] { return la.status() == ServiceLink::Status::Waiting; }) ||
            !lb.start(error)) {
            state.SkipWithError("no service");
        } else if (!waitFor([&] { return a.asked.load() || b.asked.load(); })) {
            state.SkipWithError("not paired");
        } else {
            (b.asked ? lb : la).fromGame(19);
            if (!waitFor([&] { return a.started.load() && b.started.load(); }))
                state.SkipWithError("no match");
            else
                time(state, la, b);
        }
    }
}
BENCHMARK(BM_SnapshotThroughService)->Iterations(1000)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// Load generator for the match service: starts a Redis and two tilecrafter-matchd instances
// on loopback, connects N bot clients (half to each instance) over WebSocket, lets the
// service pair them by quick match, and has every pair play a match as the program would:
// invitation, answer, both ready, a snapshot every 0.5 s from each side for the steady
// phase, then the inviter's three rounds against the other's two. It reports the snapshot
// relay delay (send to receipt, both ends here), the results (each match must end with one
// win and one loss: none lost, none doubled), and the instances' CPU and memory per 1,000
// matches over the steady phase.
//
//   match_service_load [--clients N] [--steady SECONDS] [--threads T] [--aligned]
//                      [--io-threads N] [--matchd PATH]
//                      (default 10000, 10, 4; --aligned starts every bot's 0.5 s beat as it
//                      connects, so the bots of one connecting batch send together;
//                      --io-threads is passed to the instances, which pick by the cores
//                      without it; --matchd runs another build of the service, to compare
//                      two builds on the same machine at the same time)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/ChildProcess.h"
#include "host/desktop/ServiceWire.h"

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace svc = host::service;
namespace wire = host::wire;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

// Seconds the threads of a process spent runnable but waiting for a core, from the
// scheduler's own count: what the machine's load adds to every delay measured here.
double runQueueSeconds(const std::string& pid) {
    double total = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + pid + "/task", ec)) {
        std::ifstream in(task.path() / "schedstat");
        unsigned long long running = 0, waiting = 0;
        if (in >> running >> waiting) total += double(waiting) / 1e9;
    }
    return total;
}

double loadAverage() {
    std::ifstream in("/proc/loadavg");
    double one = 0;
    in >> one;
    return one;
}

// A child process whose first lines are read for its ports.
struct Child : bench::ChildProcess {
    using ChildProcess::ChildProcess;
    ~Child() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            wait(30);
        }
        if (drainer.joinable()) drainer.join();
    }
    // Reads the rest of the output as it comes (a full pipe would stall the instance),
    // counting the referee's result lines.
    void drain() {
        drainer = std::thread([this] {
            std::string l;
            char buffer[4096];
            ssize_t n;
            while ((n = ::read(out, buffer, sizeof buffer)) > 0) {
                for (ssize_t i = 0; i < n; ++i) {
                    if (buffer[i] != '\n') {
                        l += buffer[i];
                        continue;
                    }
                    if (l.rfind("result ", 0) == 0) {
                        ++results;
                        if (l.find(" winner ") != std::string::npos) ++winners;
                    }
                    l.clear();
                }
            }
        });
    }
    std::thread drainer;
    std::atomic<int> results{0}, winners{0};
    // CPU seconds so far (user + system) and resident memory in KiB.
    double cpuSeconds() const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::size_t close = all.rfind(')');
        if (close == std::string::npos) return 0;
        std::istringstream rest(all.substr(close + 2));
        std::string field;
        unsigned long long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14) utime = std::stoull(field);
            if (i == 15) stime = std::stoull(field);
        }
        return double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
    }
    double waitSeconds() const { return runQueueSeconds(std::to_string(pid)); }
    long rssKiB() const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/status");
        std::string key;
        while (in >> key) {
            if (key == "VmRSS:") {
                long v = 0;
                in >> v;
                return v;
            }
            std::getline(in, key);
        }
        return 0;
    }
};

std::int64_t microsNow() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
        .count();
}

struct Shared;

class Bot : public std::enable_shared_from_this<Bot> {
public:
    Bot(net::io_context& io, Shared& shared, int index)
        : ws_(io), timer_(io), shared_(shared), index_(index) {
        for (auto& s : sentAt_) s = 0;
    }
    void start(const tcp::endpoint& at);
    std::atomic<std::int64_t> sentAt_[64];
    std::atomic<int> verdicts{0};
    std::atomic<int> outcome{0};
    std::atomic<bool> paired{false}, racing{false};
    bool inviter = false;

private:
    void read();
    void onPacket(const std::uint8_t* data, std::size_t size);
    void send(std::vector<std::uint8_t> bytes);
    void writeNext();
    void tick(std::chrono::microseconds after = std::chrono::milliseconds(500));

    websocket::stream<tcp::socket> ws_;
    beast::flat_buffer buffer_;
    net::steady_timer timer_;
    std::deque<std::vector<std::uint8_t>> queue_;
    bool writing_ = false, peerReady_ = false, done_ = false;
    Shared& shared_;
    int index_;
    std::uint32_t seq_ = 0;
    int snapshots_ = 0, rounds_ = 0;
};

struct Shared {
    std::vector<std::shared_ptr<Bot>> bots;
    int steadySnapshots = 20;
    bool aligned = false;
    std::mutex mutex;
    // Per thread, in milliseconds: between two players of one instance, and across the two
    // (through Redis).
    std::vector<std::vector<float>> delays, crossDelays;
    // Per thread, in milliseconds: how late the bots' own beat timers fired. The service's
    // delay is not in it: it is what the machine's load and the bots' own work do to their
    // threads, which the delays above include too.
    std::vector<std::vector<float>> lateness;
    std::atomic<long> snapshotsReceived{0}, connectFailures{0}, refused{0};
    std::atomic<bool> measuring{false};
    thread_local static int thread;
};
thread_local int Shared::thread = 0;

void Bot::start(const tcp::endpoint& at) {
    auto self = shared_from_this();
    ws_.next_layer().async_connect(at, [self](beast::error_code ec) {
        if (ec) {
            ++self->shared_.connectFailures;
            return;
        }
        self->ws_.next_layer().set_option(tcp::no_delay(true));
        self->ws_.async_handshake("127.0.0.1", "/", [self](beast::error_code e) {
            if (e) {
                ++self->shared_.connectFailures;
                return;
            }
            self->ws_.binary(true);
            svc::Message hello;
            hello.type = svc::Type::Hello;
            hello.hello.pairing = svc::Pairing::Quick;
            self->send(svc::encode(hello));
            self->read();
            // Players' clocks are not in step: each bot's 0.5 s beat starts at its own
            // moment, as it would for people who started their matches at different times.
            // (Bots connect in batches; without this a batch would send all at once.)
            self->tick(self->shared_.aligned
                           ? std::chrono::milliseconds(500)
                           : std::chrono::microseconds(std::uint32_t(self->index_) * 2654435761u %
                                                       500000));
        });
    });
}

void Bot::read() {
    auto self = shared_from_this();
    ws_.async_read(buffer_, [self](beast::error_code ec, std::size_t) {
        if (ec) {
            self->done_ = true;
            self->timer_.cancel();
            return;
        }
        auto data = static_cast<const std::uint8_t*>(self->buffer_.cdata().data());
        self->onPacket(data, self->buffer_.size());
        self->buffer_.consume(self->buffer_.size());
        self->read();
    });
}

void Bot::send(std::vector<std::uint8_t> bytes) {
    if (done_) return;
    queue_.push_back(std::move(bytes));
    if (!writing_) writeNext();
}

void Bot::writeNext() {
    if (queue_.empty()) {
        writing_ = false;
        return;
    }
    writing_ = true;
    auto self = shared_from_this();
    ws_.async_write(net::buffer(queue_.front()), [self](beast::error_code ec, std::size_t) {
        self->queue_.pop_front();
        if (ec) {
            self->done_ = true;
            return;
        }
        self->writeNext();
    });
}

void Bot::onPacket(const std::uint8_t* data, std::size_t size) {
    auto packet = svc::decodeAny(data, size);
    if (!packet) return;
    if (auto* m = std::get_if<svc::Message>(&*packet)) {
        if (m->type == svc::Type::Paired) {
            paired = true;
            inviter = m->role == svc::Role::Inviter;
            if (inviter) send(wire::encode({wire::Type::Invite, {"Bot", "KR", 0, 0}, {}, 0}));
        } else if (m->type == svc::Type::Verdict) {
            ++verdicts;
            outcome = int(m->outcome);
            racing = false;
        } else if (m->type == svc::Type::Refused) {
            ++shared_.refused;
        }
        return;
    }
    const wire::Message& w = std::get<wire::Message>(*packet);
    switch (w.type) {
        case wire::Type::Invite:
            send(wire::encode({wire::Type::Accept, {"Bot", "US", 0, 0}, {}, 0}));
            send(wire::encode({wire::Type::Ready, {}, {}, 0}));
            racing = true;
            break;
        case wire::Type::Accept:
            send(wire::encode({wire::Type::Ready, {}, {}, 0}));
            racing = true;
            break;
        case wire::Type::Ready:
            peerReady_ = true;
            break;
        case wire::Type::Snapshot: {
            std::uint32_t v = (std::uint32_t(w.snapshot[0]) << 24) |
                              (std::uint32_t(w.snapshot[1]) << 16) |
                              (std::uint32_t(w.snapshot[2]) << 8) | w.snapshot[3];
            std::uint32_t from = v >> 18, seq = v & 0x3FFFF;
            if (from < shared_.bots.size()) {
                std::int64_t sent = shared_.bots[from]->sentAt_[seq % 64].load();
                if (sent > 0 && shared_.measuring) {
                    // Bots alternate between the instances by index.
                    auto& into = (from % 2) == std::uint32_t(index_ % 2) ? shared_.delays
                                                                         : shared_.crossDelays;
                    into[Shared::thread].push_back(float(microsNow() - sent) / 1000.f);
                    ++shared_.snapshotsReceived;
                }
            }
            break;
        }
        default:
            break;
    }
}

void Bot::tick(std::chrono::microseconds after) {
    auto self = shared_from_this();
    timer_.expires_after(after);
    timer_.async_wait([self](beast::error_code ec) {
        if (ec || self->done_) return;
        if (self->shared_.measuring)
            self->shared_.lateness[Shared::thread].push_back(
                std::chrono::duration<float, std::milli>(Clock::now() - self->timer_.expiry())
                    .count());
        if (!self->racing) {
            self->send(wire::encode({wire::Type::Ping, {}, {}, 0}));
        } else {
            std::uint32_t seq = ++self->seq_ & 0x3FFFF;
            std::uint32_t v = (std::uint32_t(self->index_) << 18) | seq;
            self->sentAt_[seq % 64] = microsNow();
            std::array<std::uint8_t, 4> b{std::uint8_t(v >> 24), std::uint8_t(v >> 16),
                                          std::uint8_t(v >> 8), std::uint8_t(v)};
            self->send(wire::encode({wire::Type::Snapshot, {}, b, 0}));
            ++self->snapshots_;
            // The end of the race: the inviter clears three rounds, the other two.
            int wanted = self->inviter ? 3 : 2;
            if (self->peerReady_ && self->snapshots_ > self->shared_.steadySnapshots &&
                self->rounds_ < wanted)
                self->send(wire::encode({wire::Type::Rounds, {}, {}, ++self->rounds_}));
        }
        self->tick();
    });
}

double percentile(std::vector<float>& v, double p) {
    if (v.empty()) return 0;
    std::size_t k = std::min(v.size() - 1, std::size_t(p * double(v.size() - 1)));
    std::nth_element(v.begin(), v.begin() + long(k), v.end());
    return v[k];
}

}  // namespace

int main(int argc, char** argv) {
    int clients = 10000, threads = 4, ioThreads = 0;
    std::string matchd = TC_MATCHD_BIN;
    double steady = 10;
    bool aligned = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : "0";
        if (a == "--aligned") {
            aligned = true;
            continue;
        }
        if (a == "--clients") clients = std::max(2, std::min(20000, std::atoi(value)) / 2 * 2);
        if (a == "--steady") steady = std::max(2.0, std::min(120.0, std::atof(value)));
        if (a == "--threads") threads = std::max(1, std::min(16, std::atoi(value)));
        if (a == "--io-threads") ioThreads = std::max(1, std::min(64, std::atoi(value)));
        if (a == "--matchd") matchd = value;
        ++i;
    }
    ::signal(SIGPIPE, SIG_IGN);
    std::string redisPort = std::to_string(47000 + (::getpid() % 900));
    auto redis = std::make_unique<Child>(
        TC_REDIS_SERVER, std::vector<std::string>{"--port", redisPort, "--bind", "127.0.0.1",
                                                  "--save", "", "--appendonly", "no"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::vector<std::string> common = {
        "--listen",          "0",     "--ws-listen",   "0",    "--redis", "127.0.0.1:" + redisPort,
        "--max-per-address", "20000", "--max-clients", "20000"};
    if (ioThreads > 0) {
        common.push_back("--io-threads");
        common.push_back(std::to_string(ioThreads));
    }
    auto childA = std::make_unique<Child>(matchd, common);
    auto childB = std::make_unique<Child>(matchd, common);
    Child &a = *childA, &b = *childB;
    auto wsPort = [](Child& c) {
        for (int i = 0; i < 4; ++i) {
            std::string l = c.line();
            std::size_t at = l.find("websocket port ");
            if (at != std::string::npos) return std::atoi(l.c_str() + at + 15);
        }
        return 0;
    };
    int portA = wsPort(a), portB = wsPort(b);
    a.drain();
    b.drain();
    if (!portA || !portB) {
        std::fprintf(stderr, "load: the instances did not start\n");
        return 1;
    }
    std::printf("load: %d clients, %d matches, over instances on ws ports %d and %d, redis %s\n",
                clients, clients / 2, portA, portB, redisPort.c_str());

    std::fflush(stdout);
    Shared shared;
    shared.steadySnapshots = int(steady * 2);
    shared.aligned = aligned;
    shared.delays.resize(std::size_t(threads));
    shared.crossDelays.resize(std::size_t(threads));
    shared.lateness.resize(std::size_t(threads));
    std::vector<std::unique_ptr<net::io_context>> ios;
    for (int t = 0; t < threads; ++t) ios.push_back(std::make_unique<net::io_context>(1));
    for (int i = 0; i < clients; ++i)
        shared.bots.push_back(std::make_shared<Bot>(*ios[std::size_t(i % threads)], shared, i));
    std::vector<std::thread> pool;
    std::vector<std::unique_ptr<net::executor_work_guard<net::io_context::executor_type>>> guards;
    for (int t = 0; t < threads; ++t) {
        guards.push_back(std::make_unique<net::executor_work_guard<net::io_context::executor_type>>(
            ios[std::size_t(t)]->get_executor()));
        pool.emplace_back([&, t] {
            Shared::thread = t;
            ios[std::size_t(t)]->run();
        });
    }
    auto started = Clock::now();
    // Connect at a steady pace, alternating between the instances.
    tcp::endpoint atA(net::ip::make_address("127.0.0.1"), std::uint16_t(portA));
    tcp::endpoint atB(net::ip::make_address("127.0.0.1"), std::uint16_t(portB));
    for (int i = 0; i < clients; ++i) {
        auto bot = shared.bots[std::size_t(i)];
        net::post(*ios[std::size_t(i % threads)],
                  [bot, i, atA, atB] { bot->start(i % 2 ? atB : atA); });
        if (i % 500 == 499) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // All paired and racing: the steady phase is measured from then.
    auto countRacing = [&] {
        int n = 0;
        for (auto& bot : shared.bots) n += bot->racing;
        return n;
    };
    auto limit = Clock::now() + std::chrono::seconds(60);
    while (countRacing() < clients && Clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    int racingAtStart = countRacing();
    int pairedAtStart = 0;
    for (auto& bot : shared.bots) pairedAtStart += bot->paired;
    std::printf("load: %d paired, %d racing; measuring\n", pairedAtStart, racingAtStart);
    std::fflush(stdout);
    double rampSeconds = std::chrono::duration<double>(Clock::now() - started).count();
    double cpuA0 = a.cpuSeconds(), cpuB0 = b.cpuSeconds();
    double waitA0 = a.waitSeconds(), waitB0 = b.waitSeconds(), waitBots0 = runQueueSeconds("self");
    double load0 = loadAverage();
    auto steadyStart = Clock::now();
    shared.measuring = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(steady * 0.9));
    shared.measuring = false;
    double steadyWall = std::chrono::duration<double>(Clock::now() - steadyStart).count();
    double cpuA = a.cpuSeconds() - cpuA0, cpuB = b.cpuSeconds() - cpuB0;
    double waitA = a.waitSeconds() - waitA0, waitB = b.waitSeconds() - waitB0;
    double waitBots = runQueueSeconds("self") - waitBots0, load1 = loadAverage();
    long rssA = a.rssKiB(), rssB = b.rssKiB();
    // The rounds follow the steady phase; then every match has its verdicts.
    limit = Clock::now() + std::chrono::seconds(30);
    auto allDecided = [&] {
        for (auto& bot : shared.bots)
            if (bot->verdicts == 0) return false;
        return true;
    };
    while (!allDecided() && Clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    int won = 0, lost = 0, noResult = 0, missing = 0, doubled = 0, wrongWinner = 0;
    for (auto& bot : shared.bots) {
        int v = bot->verdicts;
        if (v == 0) ++missing;
        if (v > 1) ++doubled;
        int o = bot->outcome;
        won += o == int(svc::Outcome::Won);
        lost += o == int(svc::Outcome::Lost);
        noResult += o == int(svc::Outcome::NoResult);
        if (v && bot->inviter != (o == int(svc::Outcome::Won))) ++wrongWinner;
    }
    std::vector<float> all, local, cross;
    for (auto& d : shared.delays) local.insert(local.end(), d.begin(), d.end());
    for (auto& d : shared.crossDelays) cross.insert(cross.end(), d.begin(), d.end());
    std::vector<float> late;
    for (auto& d : shared.lateness) late.insert(late.end(), d.begin(), d.end());
    all = local;
    all.insert(all.end(), cross.begin(), cross.end());
    std::printf("load: %d of %d racing after %.1f s of connecting and pairing\n", racingAtStart,
                clients, rampSeconds);
    std::printf(
        "load: snapshot relay delay over %zu snapshots: p50 %.2f ms, p99 %.2f ms, "
        "max %.2f ms\n",
        all.size(), percentile(all, 0.5), percentile(all, 0.99), percentile(all, 1.0));
    std::printf(
        "load:   within one instance (%zu): p50 %.2f ms, p99 %.2f ms; across the two "
        "through Redis (%zu): p50 %.2f ms, p99 %.2f ms\n",
        local.size(), percentile(local, 0.5), percentile(local, 0.99), cross.size(),
        percentile(cross, 0.5), percentile(cross, 0.99));
    std::printf(
        "load:   the bots' own beat timers (the service's delay not in it) fired late by p50 %.2f "
        "ms, p99 "
        "%.2f ms, max %.2f ms\n",
        percentile(late, 0.5), percentile(late, 0.99), percentile(late, 1.0));
    std::printf(
        "load: results: %d won, %d lost, %d without result, %d missing, %d doubled, "
        "%d with the wrong winner\n",
        won, lost, noResult, missing, doubled, wrongWinner);
    double matchesK = double(clients) / 2 / 1000;
    std::printf(
        "load: instances over %.1f s of steady play: CPU %.1f %% and %.1f %% of a core "
        "(%.1f %% per 1,000 matches), memory %ld and %ld MiB (%.1f MiB per 1,000 matches)\n",
        steadyWall, 100 * cpuA / steadyWall, 100 * cpuB / steadyWall,
        100 * (cpuA + cpuB) / steadyWall / matchesK, rssA / 1024, rssB / 1024,
        double(rssA + rssB) / 1024 / matchesK);
    std::printf(
        "load: machine load average %.1f before and %.1f after the steady phase; waiting for a "
        "core: instances %.1f and %.1f ms/s, bots %.1f ms/s%s\n",
        load0, load1, 1000 * waitA / steadyWall, 1000 * waitB / steadyWall,
        1000 * waitBots / steadyWall, aligned ? "; bots' beats aligned" : "");
    std::printf(
        "load: connect failures %ld, refusals %ld; the instances logged %d results "
        "(%d with a winner)\n",
        shared.connectFailures.load(), shared.refused.load(), a.results + b.results,
        a.winners + b.winners);
    bool ok = missing == 0 && doubled == 0 && wrongWinner == 0 && won == clients / 2 &&
              lost == clients / 2 && a.winners + b.winners == clients / 2;
    std::fflush(stdout);
    childA.reset();
    childB.reset();
    redis.reset();
    // Thousands of bots with work still queued on their event loops: the process ends here
    // rather than unwinding them one by one.
    std::_Exit(ok ? 0 : 1);
}

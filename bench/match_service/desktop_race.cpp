// Snapshot delivery between two real tilecrafter programs playing a match headless with the
// built-in player, through a tilecrafter-matchd on loopback (--match-service ... --quick)
// and directly (--match-listen / --match-connect), both pairs racing at the same time so
// they see the same machine. Each program, started with TILECRAFTER_SNAPSHOT_TRACE, writes
// when its game handed a snapshot to the link and when the link handed one to the game, on
// the monotonic clock all processes share; a received snapshot is matched to the latest
// one of the same bytes its opponent sent before it (they go out every 0.5 s, a trip takes
// milliseconds). Reports p50, p99 and max per path and the difference of the p99s.
//
//   match_service_desktop_race [--matches N]   (default 5 of each, one after the other)
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/ChildProcess.h"

namespace {

struct Stamp {
    std::string bytes;
    double at = 0;
};

struct Trace {
    std::vector<Stamp> sent, received;
};

Trace readTrace(const std::string& file) {
    Trace t;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        char what[16] = "", bytes[16] = "";
        double at = 0;
        if (std::sscanf(line.c_str(), "tilecrafter: snapshot %15s %15s at %lf", what, bytes, &at) !=
            3)
            continue;
        if (std::strcmp(what, "sent") == 0) t.sent.push_back({bytes, at});
        if (std::strcmp(what, "received") == 0) t.received.push_back({bytes, at});
    }
    return t;
}

// Milliseconds from each sent snapshot to its receipt on the other side.
void delays(const Trace& from, const Trace& to, std::vector<double>& out, int& unmatched) {
    std::size_t next = 0;
    for (const Stamp& r : to.received) {
        std::size_t found = from.sent.size();
        for (std::size_t k = next; k < from.sent.size() && from.sent[k].at <= r.at; ++k)
            if (from.sent[k].bytes == r.bytes) found = k;
        if (found == from.sent.size()) {
            ++unmatched;
            continue;
        }
        out.push_back(1000 * (r.at - from.sent[found].at));
        next = found + 1;
    }
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size() - 1) + 0.5))];
}

double loadAverage() {
    std::ifstream in("/proc/loadavg");
    double one = 0;
    in >> one;
    return one;
}

}  // namespace

int main(int argc, char** argv) {
    int matches = 5;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::string(argv[i]) == "--matches")
            matches = std::max(1, std::min(20, std::atoi(argv[i + 1])));
    char folderTemplate[] = "/tmp/tc-desktop-race-XXXXXX";
    if (!::mkdtemp(folderTemplate)) return 1;
    const std::string folder = folderTemplate;

    bench::ChildProcess service(TC_MATCHD_BIN, {"--listen", "0"});
    std::string first = service.line();
    std::size_t at = first.find("enet port ");
    int servicePort = at == std::string::npos ? 0 : std::atoi(first.c_str() + at + 10);
    if (!servicePort) {
        std::fprintf(stderr, "desktop race: the service did not start\n");
        return 1;
    }
    const std::string serviceAddress = "127.0.0.1:" + std::to_string(servicePort);
    const std::vector<std::string> env = {"TILECRAFTER_SNAPSHOT_TRACE=1",
                                          "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"};

    std::vector<double> direct, through;
    int unmatched = 0, failed = 0;
    double loadBefore = loadAverage();
    for (int m = 0; m < matches; ++m) {
        // A port of this run for the direct pair (the listener needs a number).
        int directPort = 30000 + int((::getpid() * 7 + m) % 20000);
        auto program = [&](const std::string& name, std::vector<std::string> how) {
            std::string base = folder + "/" + name + std::to_string(m);
            std::vector<std::string> args = {"--headless", "--autoplay"};
            args.insert(args.end(), how.begin(), how.end());
            for (const char* a : {"--name", name.c_str()}) args.push_back(a);
            args.insert(args.end(), {"--data", base + "-data", "--screenshots", base + "-shots"});
            return std::make_unique<bench::ChildProcess>(TC_TILECRAFTER_BIN, args, base + ".err",
                                                         env);
        };
        auto ann = program("Ann", {"--match-listen", std::to_string(directPort)});
        auto bob = program("Bob", {"--match-connect", "127.0.0.1:" + std::to_string(directPort)});
        auto cid = program("Cid", {"--match-service", serviceAddress, "--quick"});
        auto dan = program("Dan", {"--match-service", serviceAddress, "--quick"});
        for (auto* p : {ann.get(), bob.get(), cid.get(), dan.get()}) failed += p->wait(180) != 0;
        auto trace = [&](const char* name) {
            return readTrace(folder + "/" + name + std::to_string(m) + ".err");
        };
        Trace a = trace("Ann"), b = trace("Bob"), c = trace("Cid"), d = trace("Dan");
        delays(a, b, direct, unmatched);
        delays(b, a, direct, unmatched);
        delays(c, d, through, unmatched);
        delays(d, c, through, unmatched);
    }
    double loadAfter = loadAverage();
    auto report = [](const char* what, const std::vector<double>& v) {
        std::printf("desktop race: %s: %zu snapshots, p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
                    what, v.size(), percentile(v, 0.5), percentile(v, 0.99), percentile(v, 1.0));
    };
    report("direct (--match-listen/--match-connect)", direct);
    report("through the service (--match-service --quick)", through);
    std::printf(
        "desktop race: p99 through the service minus direct: %.2f ms; %d matches each, %d "
        "snapshots not matched, %d programs failed; load average %.1f before, %.1f after\n",
        percentile(through, 0.99) - percentile(direct, 0.99), matches, unmatched, failed,
        loadBefore, loadAfter);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return failed == 0 && !direct.empty() && !through.empty() ? 0 : 1;
}

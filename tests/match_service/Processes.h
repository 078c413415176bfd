// Real processes for the match service tests (tests/support/ChildProcess.h), and an instance
// of the service on ports the system picked.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace servicetest {

using Process = tc::test::ChildProcess;
using Clock = Process::Clock;

inline bool startsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

// One tilecrafter-matchd on ports the system picks, read back from what it prints.
class ServiceInstance {
public:
    explicit ServiceInstance(std::vector<std::string> extra = {}, int enetPort = 0) {
        std::vector<std::string> args = {"--listen", std::to_string(enetPort), "--ws-listen", "0"};
        args.insert(args.end(), extra.begin(), extra.end());
        process = std::make_unique<Process>(TC_MATCHD_BIN, args);
        enetPort_ = portFrom(": enet port ");
        wsPort_ = portFrom(": websocket port ");
    }
    bool ready() const { return enetPort_ > 0 && wsPort_ > 0; }
    int enetPort() const { return enetPort_; }
    int wsPort() const { return wsPort_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(enetPort_); }
    // Result lines of the referee ("result <match> winner side<N> <why>" or "... none ...").
    // The lines are read as they come: one the service has just printed is waited for.
    int results(const std::string& kind = "") {
        auto matches = [&](const std::string& l) {
            return startsWith(l, "result ") && l.find(kind) != std::string::npos;
        };
        process->waitFor(matches, 2);
        return process->count(matches);
    }
    std::unique_ptr<Process> process;

private:
    int portFrom(const std::string& marker) {
        auto line = process->waitFor(
            [&](const std::string& l) { return l.find(marker) != std::string::npos; }, 10);
        if (!line) return 0;
        return std::atoi(line->substr(line->find(marker) + marker.size()).c_str());
    }
    int enetPort_ = 0, wsPort_ = 0;
};

}  // namespace servicetest

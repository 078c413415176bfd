// The direct match in the browser build. A page cannot wait on a port or speak ENet, so the
// desktop's direct match is not available here: starting one says so and points to the
// match service, which the page reaches (ServiceLinkWeb.cpp).
#include "host/desktop/MatchLink.h"

#include <string>

namespace host {

struct MatchLink::Net {};

MatchLink::MatchLink(Options options, MatchSession::Core core)
    : options_(std::move(options)), core_(std::move(core)), net_(std::make_unique<Net>()) {}

MatchLink::~MatchLink() = default;

bool MatchLink::start(std::string& error) {
    error = std::string(options_.listen ? "a browser page cannot wait for an opponent on a port"
                                        : "a browser page cannot reach another player's port") +
            "; race through the match service instead (match-service=HOST:PORT with quick=1, "
            "room=new or room=CODE)";
    return false;
}

std::string MatchLink::notice(int* serial) const {
    if (serial) *serial = 0;
    return {};
}

void MatchLink::stop() {}
void MatchLink::vanish() {}
void MatchLink::gameCanAsk() {}
void MatchLink::fromGame(int) {}
void MatchLink::fromGameRounds(int) {}
void MatchLink::fromGameSnapshot(const std::array<std::uint8_t, 4>&) {}

}  // namespace host

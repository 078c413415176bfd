// The match service's link in the browser build. The page has no ENet; the race through the
// service's WebSocket end is not built for the page yet, so starting one says so and the
// game plays on without a match.
#include "host/desktop/ServiceLink.h"

namespace host {

struct ServiceLink::Net {};

ServiceLink::ServiceLink(Options options, MatchSession::Core core)
    : options_(std::move(options)), core_(std::move(core)), net_(std::make_unique<Net>()) {}

ServiceLink::~ServiceLink() = default;

bool ServiceLink::start(std::string& error) {
    error = "the page does not reach the match service yet";
    return false;
}

void ServiceLink::stop() {}
void ServiceLink::cancel() {}
void ServiceLink::vanish() {}

std::string ServiceLink::statusText() const {
    return {};
}

std::string ServiceLink::roomCode() const {
    return {};
}

std::string ServiceLink::notice(int* serial) const {
    if (serial) *serial = 0;
    return {};
}

bool ServiceLink::gaveUp() const {
    return true;
}

std::optional<service::Outcome> ServiceLink::verdict() const {
    return std::nullopt;
}

void ServiceLink::gameCanAsk() {}
void ServiceLink::fromGame(int) {}
void ServiceLink::fromGameRounds(int) {}
void ServiceLink::fromGameSnapshot(const std::array<std::uint8_t, 4>&) {}

}  // namespace host

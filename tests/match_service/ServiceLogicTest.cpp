// The service's logic as a class, the other instances reduced to what they say on the bus.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "host/desktop/ServiceWire.h"
#include "server/EmbeddedDirectory.h"
#include "server/Service.h"

namespace {

namespace svc = host::service;
namespace wire = host::wire;

// The instance "far" has stopped refreshing its liveness (it is slow, not gone).
class FarLooksGone : public matchd::EmbeddedDirectory {
public:
    void alive(const std::string& instance, std::function<void(bool)> answer) override {
        answer(instance != "far");
    }
};

struct SilentBus : matchd::Bus {
    void publish(const std::string&, std::string) override {}
};

std::string verdictFromFar(std::uint64_t client, svc::Outcome outcome) {
    svc::Message m;
    m.type = svc::Type::Verdict;
    m.outcome = outcome;
    std::vector<std::uint8_t> bytes = svc::encode(m);
    return "D" + std::to_string(client) + "\n" + std::string(bytes.begin(), bytes.end());
}

TEST(ServiceLogic, APlayerHearsOneVerdictWhenItsRefereeWasTakenForGone) {
    FarLooksGone directory;
    SilentBus bus;
    matchd::Service service({}, directory, &bus, "near", nullptr);
    std::vector<svc::Message> heard;
    matchd::ClientId id = service.connect(
        "127.0.0.1",
        [&](const std::uint8_t* data, std::size_t size) {
            if (auto m = svc::decode(data, size)) heard.push_back(*m);
        },
        [] {});
    ASSERT_NE(id, 0u);
    auto say = [&](const std::vector<std::uint8_t>& bytes) {
        service.receive(id, bytes.data(), bytes.size());
    };
    svc::Message hello;
    hello.type = svc::Type::Hello;
    hello.hello.pairing = svc::Pairing::Quick;
    say(svc::encode(hello));
    // Paired by the other instance, which referees the match.
    service.fromBus("Pfar.7\n" + std::to_string(id) + "\n0\n");
    ASSERT_FALSE(heard.empty());
    ASSERT_EQ(heard.back().type, svc::Type::Paired);

    // Its liveness lapses twice: the match ends here with no result.
    auto verdicts = [&] {
        std::vector<svc::Outcome> out;
        for (const svc::Message& m : heard)
            if (m.type == svc::Type::Verdict) out.push_back(m.outcome);
        return out;
    };
    std::vector<std::uint8_t> ping = wire::encode({wire::Type::Ping, {}, {}, 0});
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (verdicts().empty() && std::chrono::steady_clock::now() < deadline) {
        say(ping);  // the player itself keeps speaking
        service.tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(verdicts(), std::vector<svc::Outcome>{svc::Outcome::NoResult});

    // The slow referee's own verdict arrives after all: the player is not told twice.
    service.fromBus(verdictFromFar(id, svc::Outcome::Won));
    EXPECT_EQ(verdicts(), std::vector<svc::Outcome>{svc::Outcome::NoResult});
}

}  // namespace

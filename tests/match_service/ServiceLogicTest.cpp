// The service's logic as a class, the other instances reduced to what they say on the bus.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <map>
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

// Two instances, "near" and "far", sharing one directory and a bus the test delivers by
// hand, so the order of what crosses between them is the test's to choose.
class TwoInstances : public ::testing::Test {
protected:
    struct Shared : matchd::EmbeddedDirectory {
        bool farLooksGone = false;
        int endingsRefused = 0;  // the next endings asked for find the directory away
        void endMatch(const std::string& match, const std::string& outcome,
                      std::function<void(std::optional<std::string>)> held) override {
            if (endingsRefused > 0) {
                --endingsRefused;
                return held(std::nullopt);
            }
            EmbeddedDirectory::endMatch(match, outcome, held);
        }
        void alive(const std::string& instance, std::function<void(bool)> answer) override {
            answer(instance != "far" || !farLooksGone);
        }
    };
    struct Wires : matchd::Bus {
        std::map<std::string, matchd::Service*> at;
        std::deque<std::pair<std::string, std::string>> pending;
        void publish(const std::string& instance, std::string payload) override {
            pending.emplace_back(instance, std::move(payload));
        }
        // Delivers what is pending, keeping back what goes to `held`.
        void pump(const std::string& held = "") {
            std::deque<std::pair<std::string, std::string>> kept;
            while (!pending.empty()) {
                auto [to, payload] = std::move(pending.front());
                pending.pop_front();
                if (to == held)
                    kept.emplace_back(to, std::move(payload));
                else
                    at[to]->fromBus(payload);
            }
            pending = std::move(kept);
        }
    };
    struct Player {
        matchd::Service* at = nullptr;
        matchd::ClientId id = 0;
        std::vector<svc::Outcome> verdicts;
        void say(const std::vector<std::uint8_t>& bytes) {
            at->receive(id, bytes.data(), bytes.size());
        }
        void say(wire::Type type, int rounds = 0) {
            wire::Message m;
            m.type = type;
            m.rounds = rounds;
            if (type == wire::Type::Invite || type == wire::Type::Accept)
                m.player = {"P", "KR", 0, 0};
            say(wire::encode(m));
        }
    };

    void SetUp() override {
        wires.at = {{"near", &near}, {"far", &far}};
        join(inviter, near);
        join(invited, far);  // far takes near's waiting player: far referees
        wires.pump();
        inviter.say(wire::Type::Invite);
        wires.pump();
        invited.say(wire::Type::Accept);
        invited.say(wire::Type::Ready);
        wires.pump();
        inviter.say(wire::Type::Ready);
        wires.pump();
        ASSERT_TRUE(inviter.verdicts.empty() && invited.verdicts.empty());
    }
    void join(Player& p, matchd::Service& at) {
        p.at = &at;
        p.id = at.connect(
            "127.0.0.1",
            [&p](const std::uint8_t* data, std::size_t size) {
                if (auto m = svc::decode(data, size); m && m->type == svc::Type::Verdict)
                    p.verdicts.push_back(m->outcome);
            },
            [] {});
        svc::Message hello;
        hello.type = svc::Type::Hello;
        hello.hello.pairing = svc::Pairing::Quick;
        p.say(svc::encode(hello));
    }
    // Near's liveness rounds, until it has taken far for gone and told its player something.
    void nearFindsFarGone() {
        directory.farLooksGone = true;
        std::vector<std::uint8_t> ping = wire::encode({wire::Type::Ping, {}, {}, 0});
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (inviter.verdicts.empty() && std::chrono::steady_clock::now() < deadline) {
            inviter.say(ping);
            near.tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // The stored result and what each player was told are one and the same.
    void expectAgreement() {
        ASSERT_EQ(inviter.verdicts.size(), 1u);
        ASSERT_EQ(invited.verdicts.size(), 1u);
        std::optional<std::string> stored = directory.result("far.1");
        if (!stored) {
            EXPECT_EQ(inviter.verdicts[0], svc::Outcome::NoResult);
            EXPECT_EQ(invited.verdicts[0], svc::Outcome::NoResult);
            return;
        }
        bool inviterWon = stored->rfind("side0", 0) == 0;
        EXPECT_EQ(inviter.verdicts[0], inviterWon ? svc::Outcome::Won : svc::Outcome::Lost);
        EXPECT_EQ(invited.verdicts[0], inviterWon ? svc::Outcome::Lost : svc::Outcome::Won);
    }

    Shared directory;
    Wires wires;
    matchd::Service near{{}, directory, &wires, "near", nullptr};
    matchd::Service far{{}, directory, &wires, "far", nullptr};
    Player inviter, invited;
};

TEST_F(TwoInstances, ARefereeTakenForGoneWhoThenDecidesTellsItsPlayerNoResultToo) {
    nearFindsFarGone();
    EXPECT_EQ(inviter.verdicts, std::vector<svc::Outcome>{svc::Outcome::NoResult});
    // Far was only slow: its player's third round comes after near has ended the match.
    for (int round = 1; round <= 3; ++round) invited.say(wire::Type::Rounds, round);
    wires.pump();
    EXPECT_FALSE(directory.result("far.1").has_value());
    expectAgreement();
}

TEST_F(TwoInstances, AVerdictStillOnItsWayWhenTheRefereeIsTakenForGoneIsTheOneTold) {
    for (int round = 1; round <= 3; ++round) invited.say(wire::Type::Rounds, round);
    wires.pump("near");  // far's word to near is slow to arrive
    ASSERT_EQ(invited.verdicts, std::vector<svc::Outcome>{svc::Outcome::Won});
    nearFindsFarGone();
    wires.pump();
    EXPECT_EQ(directory.result("far.1"), "side1 third-round");
    expectAgreement();
}

TEST_F(TwoInstances, AnEndingTheDirectoryCouldNotTakeIsAskedForAgain) {
    // Near's first try to end the match finds the directory away; its player still hears.
    directory.endingsRefused = 1;
    nearFindsFarGone();
    EXPECT_EQ(inviter.verdicts, std::vector<svc::Outcome>{svc::Outcome::NoResult});
    EXPECT_EQ(directory.endingsRefused, 0);

    // And the referee's own ending, refused once, is asked again on its next rounds.
    directory.endingsRefused = 1;
    for (int round = 1; round <= 3; ++round) invited.say(wire::Type::Rounds, round);
    wires.pump();
    EXPECT_TRUE(invited.verdicts.empty());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (invited.verdicts.empty() && std::chrono::steady_clock::now() < deadline) {
        far.tick();
        wires.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    expectAgreement();
}

}  // namespace

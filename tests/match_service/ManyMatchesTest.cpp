// Many matches at once on one tilecrafter-matchd whose connections are spread over several
// threads: every packet reaches the opponent it was meant for and no other, in the order it
// was sent, and every match ends with one win and one loss, decided once.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "Processes.h"
#include "RawClients.h"

namespace {

using namespace servicetest;

Bytes snapshot(int pair, int side, int beat) {
    return wire::encode({wire::Type::Snapshot,
                         {},
                         {std::uint8_t(pair), std::uint8_t(side), std::uint8_t(beat), 0x5a},
                         0});
}

// The next match packet, which must be the opponent's snapshot of this beat.
bool heardSnapshot(RawClient& c, int pair, int side, int beat) {
    auto m = c.nextMatch(10);
    return m && m->type == wire::Type::Snapshot &&
           m->snapshot == std::array<std::uint8_t, 4>{std::uint8_t(pair), std::uint8_t(side),
                                                      std::uint8_t(beat), 0x5a};
}

// One pair's whole match; false at the first thing that is not as it should be.
bool play(RawClient& inviter, RawClient& invited, int pair, std::string& failed) {
    auto fail = [&](const char* what) {
        failed = what;
        return false;
    };
    inviter.send(packet(wire::Type::Invite));
    auto m = invited.nextMatch(10);
    if (!m || m->type != wire::Type::Invite) return fail("no invitation");
    invited.send(packet(wire::Type::Accept));
    invited.send(packet(wire::Type::Ready));
    if (!(m = inviter.nextMatch(10)) || m->type != wire::Type::Accept) return fail("no answer");
    if (!(m = inviter.nextMatch(10)) || m->type != wire::Type::Ready) return fail("no ready");
    inviter.send(packet(wire::Type::Ready));
    if (!(m = invited.nextMatch(10)) || m->type != wire::Type::Ready) return fail("no ready back");
    constexpr int kBeats = 12;
    for (int beat = 0; beat < kBeats; ++beat) {
        inviter.send(snapshot(pair, 0, beat));
        invited.send(snapshot(pair, 1, beat));
        if (!heardSnapshot(invited, pair, 0, beat)) return fail("a snapshot went astray");
        if (!heardSnapshot(inviter, pair, 1, beat)) return fail("a snapshot came back astray");
    }
    for (int round = 1; round <= 3; ++round) inviter.send(packet(wire::Type::Rounds, round));
    auto won = inviter.nextService(10), lost = invited.nextService(10);
    if (!won || won->type != svc::Type::Verdict || won->outcome != svc::Outcome::Won)
        return fail("the inviter was not told it won");
    if (!lost || lost->type != svc::Type::Verdict || lost->outcome != svc::Outcome::Lost)
        return fail("the invited was not told it lost");
    return true;
}

TEST(ManyMatches, EachPacketReachesItsOwnOpponentWhenTheConnectionsSitOnSeveralThreads) {
    ServiceInstance service({"--io-threads", "4", "--max-per-address", "200"});
    ASSERT_TRUE(service.ready()) << service.process->output();
    constexpr int kPairs = 24;
    std::vector<std::unique_ptr<WsClient>> inviters, invited;
    for (int i = 0; i < kPairs; ++i) {
        inviters.push_back(std::make_unique<WsClient>(service.wsPort()));
        invited.push_back(std::make_unique<WsClient>(service.wsPort()));
        ASSERT_TRUE(inviters.back()->connected && invited.back()->connected);
        // One pair at a time, so who meets whom is known.
        pairUp(*inviters.back(), *invited.back());
    }
    // Then all of them race at once, each pair from a thread of its own.
    std::vector<std::string> failures(kPairs);
    std::atomic<int> finished{0};
    std::vector<std::thread> pairs;
    for (int i = 0; i < kPairs; ++i)
        pairs.emplace_back([&, i] {
            if (play(*inviters[std::size_t(i)], *invited[std::size_t(i)], i,
                     failures[std::size_t(i)]))
                ++finished;
        });
    for (std::thread& t : pairs) t.join();
    for (int i = 0; i < kPairs; ++i)
        EXPECT_EQ(failures[std::size_t(i)], "") << "pair " << i << "\n"
                                                << service.process->output();
    EXPECT_EQ(finished.load(), kPairs);
    // The result lines follow the verdicts by a moment.
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (service.results("winner side0 third-round") < kPairs && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(service.results("winner side0 third-round"), kPairs) << service.process->output();
    EXPECT_EQ(service.results(), kPairs);
}

}  // namespace

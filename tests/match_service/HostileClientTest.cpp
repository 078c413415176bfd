// Clients that misbehave against a real tilecrafter-matchd: garbage, floods, messages out of
// order or into no match, guessed room codes, a connection that never speaks. Each is
// refused or loses, and the service goes on pairing well-behaved clients, over ENet and
// WebSocket alike.
#include <gtest/gtest.h>

#include "Processes.h"
#include "RawClients.h"

namespace {

using namespace servicetest;

std::optional<svc::Refusal> refusalOf(RawClient& c, double seconds = 5) {
    auto m = c.nextService(seconds);
    if (!m || m->type != svc::Type::Refused) return std::nullopt;
    return m->refusal;
}

class Hostile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(service.ready()) << service.process->output(); }
    ServiceInstance service;
};

TEST_F(Hostile, GarbageAndMessagesIntoNoMatchAreRefused) {
    struct Case {
        const char* what;
        Bytes bytes;
        svc::Refusal expected;
    };
    const Case cases[] = {
        {"random bytes", {0xde, 0x01, 0xbe, 0xef, 0x01}, svc::Refusal::BadMessage},
        {"another protocol version", {20, 9, 1, 0, 0, 0, 0, 0}, svc::Refusal::BadVersion},
        {"a snapshot from someone in no match", packet(wire::Type::Snapshot),
         svc::Refusal::BadMessage},
        {"an invitation before saying hello", packet(wire::Type::Invite), svc::Refusal::BadMessage},
        {"a service message only the service sends", {24, 1, 1}, svc::Refusal::BadMessage},
        {"an over-long packet",
         [] {
             Bytes b(600, 0);
             b[0] = std::uint8_t(wire::Type::Snapshot);
             b[1] = wire::kProtocolVersion;
             return b;
         }(),
         svc::Refusal::BadMessage},
    };
    for (const Case& c : cases) {
        EnetClient client(service.enetPort());
        ASSERT_TRUE(client.connected) << c.what;
        client.send(c.bytes);
        EXPECT_EQ(refusalOf(client), c.expected) << c.what;
    }
    WsClient browser(service.wsPort());
    ASSERT_TRUE(browser.connected);
    browser.sendText("hello?");
    EXPECT_EQ(refusalOf(browser), svc::Refusal::BadMessage);
    // A second hello is out of place too.
    EnetClient twice(service.enetPort());
    twice.send(hello(svc::Pairing::Quick));
    ASSERT_EQ(twice.nextService(5)->type, svc::Type::Waiting);
    twice.send(hello(svc::Pairing::Quick));
    EXPECT_EQ(refusalOf(twice), svc::Refusal::BadMessage);
}

TEST_F(Hostile, AFloodIsCutOffAndASilentConnectionDropped) {
    EnetClient flood(service.enetPort());
    ASSERT_TRUE(flood.connected);
    for (int i = 0; i < 400; ++i) flood.send(packet(wire::Type::Ping));
    EXPECT_EQ(refusalOf(flood), svc::Refusal::Busy);

    EnetClient mute(service.enetPort());
    ASSERT_TRUE(mute.connected);
    // Says nothing at all: dropped after the few seconds a hello may take.
    EXPECT_EQ(refusalOf(mute, 8), svc::Refusal::Idle);
}

TEST_F(Hostile, RoomCodesCannotBeWalkedThrough) {
    int refusedAsWrong = 0, cutOff = 0;
    for (int i = 0; i < 8; ++i) {
        EnetClient guesser(service.enetPort());
        ASSERT_TRUE(guesser.connected);
        guesser.send(hello(svc::Pairing::JoinRoom, "ABCDEFGH"));
        auto why = refusalOf(guesser);
        refusedAsWrong += why == svc::Refusal::NoSuchRoom;
        cutOff += why == svc::Refusal::TooManyTries;
    }
    EXPECT_EQ(refusedAsWrong, 5);
    EXPECT_EQ(cutOff, 3);
}

TEST_F(Hostile, BreakingTheOrderLosesAndNobodyReachesAnotherMatch) {
    // Out of order after the answer: the invited side claims its third round at once.
    EnetClient a(service.enetPort());
    WsClient b(service.wsPort());
    ASSERT_TRUE(a.connected && b.connected);
    pairUp(a, b);
    a.send(packet(wire::Type::Invite));
    auto invite = b.nextMatch(5);
    ASSERT_TRUE(invite && invite->type == wire::Type::Invite);
    EXPECT_EQ(invite->player.name, "Bot");
    b.send(packet(wire::Type::Accept));
    ASSERT_EQ(a.nextMatch(5)->type, wire::Type::Accept);

    // A third client paired with a fourth cannot reach a or b, whatever it sends.
    EnetClient c(service.enetPort()), d(service.enetPort());
    pairUp(c, d);
    c.send(packet(wire::Type::Invite));
    ASSERT_EQ(d.nextMatch(5)->type, wire::Type::Invite);

    b.send(packet(wire::Type::Rounds, 3));
    auto va = a.nextService(5), vb = b.nextService(5);
    ASSERT_TRUE(va && vb);
    EXPECT_EQ(va->outcome, svc::Outcome::Won);
    EXPECT_EQ(vb->outcome, svc::Outcome::Lost);
    EXPECT_EQ(service.results("winner side0 broke-order"), 1) << service.process->output();
    // After the verdict a's messages go nowhere (c and d hear nothing of them).
    a.send(packet(wire::Type::Snapshot));
    EXPECT_FALSE(d.nextMatch(0.5).has_value());
    EXPECT_FALSE(c.nextMatch(0.5).has_value());

    // Out of order before the answer: no result.
    d.send(packet(wire::Type::Ready));
    auto vc = c.nextService(5), vd = d.nextService(5);
    ASSERT_TRUE(vc && vd);
    EXPECT_EQ(vc->outcome, svc::Outcome::NoResult);
    EXPECT_EQ(vd->outcome, svc::Outcome::NoResult);
    EXPECT_EQ(service.results("none broke-order"), 1) << service.process->output();

    // The service is still itself for the next two.
    EnetClient e(service.enetPort()), f(service.enetPort());
    pairUp(e, f);
}

TEST_F(Hostile, AQuitterLosesAndASilentSideLoses) {
    for (bool silent : {false, true}) {
        EnetClient a(service.enetPort()), b(service.enetPort());
        pairUp(a, b);
        a.send(packet(wire::Type::Invite));
        ASSERT_TRUE(b.nextMatch(5));
        b.send(packet(wire::Type::Accept));
        ASSERT_TRUE(a.nextMatch(5));
        if (silent) {
            // b keeps its connection but says nothing; a keeps talking.
            auto end = Clock::now() + std::chrono::seconds(4);
            while (Clock::now() < end) {
                a.send(packet(wire::Type::Ping));
                auto v = a.nextService(0.25);
                if (v) {
                    EXPECT_EQ(v->outcome, svc::Outcome::Won);
                    break;
                }
            }
            EXPECT_EQ(b.nextService(5)->outcome, svc::Outcome::Lost);
        } else {
            b.send(packet(wire::Type::Leave));
            EXPECT_EQ(a.nextService(5)->outcome, svc::Outcome::Won);
            EXPECT_EQ(b.nextService(5)->outcome, svc::Outcome::Lost);
        }
    }
    EXPECT_EQ(service.results("winner side0 left"), 1) << service.process->output();
    EXPECT_EQ(service.results("winner side0 silent"), 1) << service.process->output();
}

}  // namespace

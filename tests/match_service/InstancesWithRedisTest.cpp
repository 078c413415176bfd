// Two tilecrafter-matchd instances sharing one real Redis on 127.0.0.1: players on
// different instances are paired and race; an instance killed mid-match ends its matches
// with no result within 3 s while the other instance's match goes on, and a restarted
// instance takes new players; Redis restarted under a running match lets it finish and
// pairing resumes, and a result decided while Redis was away is stored once it is back; a
// referee frozen long enough to be taken for gone ends its match as both players were told.
#include <gtest/gtest.h>
#include <hiredis/hiredis.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>

#include "Processes.h"
#include "RawClients.h"
#include "tests/support/TempDir.h"

namespace {

using namespace servicetest;

int freeTcpPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

class WithRedis : public ::testing::Test {
protected:
    void SetUp() override {
        redisPort = freeTcpPort();
        startRedis();
        ASSERT_TRUE(redisUp()) << redis->output();
    }
    void startRedis() {
        redis = std::make_unique<Process>(
            TC_REDIS_SERVER,
            std::vector<std::string>{"--port", std::to_string(redisPort), "--bind", "127.0.0.1",
                                     "--save", "", "--appendonly", "no"});
        for (int i = 0; i < 100 && !redisUp(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    bool redisUp() { return storedResults() >= 0; }
    // The values of Redis's result hash.
    std::vector<std::string> storedValues() {
        std::vector<std::string> out;
        timeval timeout{1, 0};
        redisContext* c = redisConnectWithTimeout("127.0.0.1", redisPort, timeout);
        if (!c || c->err) {
            if (c) redisFree(c);
            return out;
        }
        auto* r = static_cast<redisReply*>(redisCommand(c, "HVALS tc:results"));
        if (r && r->type == REDIS_REPLY_ARRAY)
            for (std::size_t i = 0; i < r->elements; ++i)
                out.emplace_back(r->element[i]->str, r->element[i]->len);
        if (r) freeReplyObject(r);
        redisFree(c);
        return out;
    }
    // Results in Redis's result hash, or -1 when Redis does not answer.
    long long storedResults() {
        timeval timeout{1, 0};
        redisContext* c = redisConnectWithTimeout("127.0.0.1", redisPort, timeout);
        if (!c || c->err) {
            if (c) redisFree(c);
            return -1;
        }
        auto* r = static_cast<redisReply*>(redisCommand(c, "HLEN tc:results"));
        long long n = r && r->type == REDIS_REPLY_INTEGER ? r->integer : -1;
        if (r) freeReplyObject(r);
        redisFree(c);
        return n;
    }
    std::unique_ptr<ServiceInstance> instance(int enetPort = 0) {
        return std::make_unique<ServiceInstance>(
            std::vector<std::string>{"--redis", "127.0.0.1:" + std::to_string(redisPort)},
            enetPort);
    }
    std::unique_ptr<Process> desktop(const ServiceInstance& at, const std::string& name) {
        return std::make_unique<Process>(
            TC_TILECRAFTER_BIN,
            std::vector<std::string>{"--headless", "--autoplay", "--match-service", at.address(),
                                     "--quick", "--name", name, "--data", dir.file(name + "-data"),
                                     "--screenshots", dir.file(name + "-shots")});
    }
    // Two players, the first waiting before the second comes.
    void pairUp(std::unique_ptr<Process>& first, const ServiceInstance& firstAt,
                const std::string& firstName, std::unique_ptr<Process>& second,
                const ServiceInstance& secondAt, const std::string& secondName) {
        first = desktop(firstAt, firstName);
        ASSERT_TRUE(first->waitForLine("waiting for an opponent", 20)) << first->output();
        second = desktop(secondAt, secondName);
        ASSERT_TRUE(second->waitForLine("opponent found", 20)) << second->output();
        ASSERT_TRUE(first->waitForLine("opponent found", 20)) << first->output();
    }
    // Both versus screens have closed and the rounds are being played.
    static void racing(Process& side) {
        ASSERT_TRUE(side.waitForLine("the race is on", 30)) << side.output();
    }
    static void expectOneWinner(Process& a, Process& b) {
        EXPECT_EQ(a.wait(), 0) << a.output();
        EXPECT_EQ(b.wait(), 0) << b.output();
        bool aWon = a.saw("match won"), bWon = b.saw("match won");
        EXPECT_TRUE((aWon && b.saw("match lost")) || (bWon && a.saw("match lost")))
            << a.output() << "--\n"
            << b.output();
        EXPECT_FALSE(aWon && bWon);
    }
    int redisPort = 0;
    std::unique_ptr<Process> redis;
    tc::test::TempDir dir{"matchd"};
};

TEST_F(WithRedis, PlayersOnTwoInstancesArePairedAndRace) {
    auto a = instance(), b = instance();
    ASSERT_TRUE(a->ready() && b->ready());
    std::unique_ptr<Process> ann, bob;
    pairUp(ann, *a, "Ann", bob, *b, "Bob");
    expectOneWinner(*ann, *bob);
    // Refereed by the instance that paired them (Bob's), stored once.
    EXPECT_EQ(b->results("winner"), 1) << b->process->output();
    EXPECT_EQ(a->results(), 0) << a->process->output();
    EXPECT_EQ(storedResults(), 1);
}

TEST_F(WithRedis, AKilledInstanceEndsItsMatchesWithoutAWinnerAndTheOtherGoesOn) {
    auto a = instance(), b = instance();
    ASSERT_TRUE(a->ready() && b->ready());
    int bPort = b->enetPort();
    std::unique_ptr<Process> ann, bob, cid, dan;
    pairUp(ann, *a, "Ann", bob, *b, "Bob");  // across: refereed by b
    pairUp(cid, *a, "Cid", dan, *a, "Dan");  // both on a
    racing(*ann);
    racing(*dan);
    ASSERT_FALSE(ann->saw("match won") || ann->saw("match lost"));
    b->process->signal(SIGKILL);
    Clock::time_point killed = Clock::now(), annTold, bobTold;
    ASSERT_TRUE(ann->waitForLine("match ended without a result", 10, &annTold)) << ann->output();
    ASSERT_TRUE(bob->waitForLine("match service lost", 10, &bobTold)) << bob->output();
    double annSeconds = std::chrono::duration<double>(annTold - killed).count();
    double bobSeconds = std::chrono::duration<double>(bobTold - killed).count();
    RecordProperty("seconds_to_tell_other_instance", std::to_string(annSeconds));
    RecordProperty("seconds_to_tell_own_instance", std::to_string(bobSeconds));
    EXPECT_LT(annSeconds, 3.0);
    EXPECT_LT(bobSeconds, 3.0);
    EXPECT_FALSE(ann->saw("match won") || ann->saw("match lost")) << ann->output();
    EXPECT_FALSE(bob->saw("match won") || bob->saw("match lost")) << bob->output();
    // The match on the other instance is untouched.
    expectOneWinner(*cid, *dan);
    EXPECT_EQ(a->results("winner"), 1) << a->process->output();
    EXPECT_EQ(storedResults(), 1);
    // Back on its port, the instance takes new players.
    b.reset();
    auto again = instance(bPort);
    ASSERT_TRUE(again->ready()) << again->process->output();
    std::unique_ptr<Process> eve, fay;
    pairUp(eve, *again, "Eve", fay, *a, "Fay");
    expectOneWinner(*eve, *fay);
    EXPECT_EQ(storedResults(), 2);
}

TEST_F(WithRedis, ARunningMatchOutlivesARedisRestartAndPairingResumes) {
    auto a = instance();
    ASSERT_TRUE(a->ready());
    std::unique_ptr<Process> cid, dan;
    pairUp(cid, *a, "Cid", dan, *a, "Dan");
    racing(*dan);
    redis->signal(SIGKILL);
    redis->wait(5);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    startRedis();
    ASSERT_TRUE(redisUp());
    expectOneWinner(*cid, *dan);
    EXPECT_EQ(a->results("winner"), 1) << a->process->output();
    // New players are paired again within seconds.
    Clock::time_point asked = Clock::now(), found;
    std::unique_ptr<Process> eve, fay;
    pairUp(eve, *a, "Eve", fay, *a, "Fay");
    ASSERT_TRUE(fay->waitForLine("opponent found", 1, &found));
    EXPECT_LT(std::chrono::duration<double>(found - asked).count(), 20.0);
    expectOneWinner(*eve, *fay);
}

TEST_F(WithRedis, AResultDecidedWhileRedisIsDownIsStoredWhenItIsBack) {
    auto a = instance();
    ASSERT_TRUE(a->ready());
    WsClient inviter(a->wsPort()), invited(a->wsPort());
    ASSERT_TRUE(inviter.connected && invited.connected);
    servicetest::pairUp(inviter, invited);
    inviter.send(packet(wire::Type::Invite));
    ASSERT_TRUE(invited.nextMatch(5));
    invited.send(packet(wire::Type::Accept));
    invited.send(packet(wire::Type::Ready));
    ASSERT_TRUE(inviter.nextMatch(5));
    inviter.send(packet(wire::Type::Ready));
    ASSERT_TRUE(invited.nextMatch(5));

    redis->signal(SIGKILL);
    redis->wait(5);
    for (int round = 1; round <= 3; ++round) inviter.send(packet(wire::Type::Rounds, round));
    auto won = inviter.nextService(5), lost = invited.nextService(5);
    ASSERT_TRUE(won && lost);
    EXPECT_EQ(won->outcome, svc::Outcome::Won);
    EXPECT_EQ(lost->outcome, svc::Outcome::Lost);
    EXPECT_EQ(a->results("winner side0 third-round"), 1) << a->process->output();

    // A fresh Redis, empty: only the instance's own retry can put the result there.
    startRedis();
    ASSERT_TRUE(redisUp());
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (storedResults() != 1 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(storedResults(), 1) << a->process->output();
}

TEST_F(WithRedis, AFrozenRefereeTakenForGoneEndsItsMatchAsBothPlayersAreTold) {
    auto a = instance(), b = instance();
    ASSERT_TRUE(a->ready() && b->ready());
    WsClient ann(a->wsPort()), bob(b->wsPort());
    ASSERT_TRUE(ann.connected && bob.connected);
    servicetest::pairUp(ann, bob);  // bob's instance found ann waiting: b referees
    ann.send(packet(wire::Type::Invite));
    ASSERT_TRUE(bob.nextMatch(5));
    bob.send(packet(wire::Type::Accept));
    bob.send(packet(wire::Type::Ready));
    ASSERT_TRUE(ann.nextMatch(5) && ann.nextMatch(5));
    ann.send(packet(wire::Type::Ready));
    ASSERT_TRUE(bob.nextMatch(5));

    // The referee stops for a while: ann's third round waits for it, and meanwhile its
    // liveness lapses and ann's instance takes it for gone.
    b->process->signal(SIGSTOP);
    for (int round = 1; round <= 3; ++round) ann.send(packet(wire::Type::Rounds, round));
    std::optional<svc::Message> annTold;
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!annTold && Clock::now() < deadline) {
        ann.send(packet(wire::Type::Ping));
        annTold = ann.nextService(0.25);
    }
    b->process->signal(SIGCONT);
    ASSERT_TRUE(annTold && annTold->type == svc::Type::Verdict) << a->process->output();
    auto bobTold = bob.nextService(10);
    ASSERT_TRUE(bobTold && bobTold->type == svc::Type::Verdict) << b->process->output();
    EXPECT_EQ(b->results(), 1) << b->process->output();

    // Whatever the order, Redis holds what both were told.
    std::vector<std::string> stored = storedValues();
    ASSERT_LE(stored.size(), 1u);
    if (stored.empty()) {
        EXPECT_EQ(annTold->outcome, svc::Outcome::NoResult);
        EXPECT_EQ(bobTold->outcome, svc::Outcome::NoResult);
    } else {
        bool annWon = stored[0].rfind("side0", 0) == 0;
        EXPECT_EQ(annTold->outcome, annWon ? svc::Outcome::Won : svc::Outcome::Lost) << stored[0];
        EXPECT_EQ(bobTold->outcome, annWon ? svc::Outcome::Lost : svc::Outcome::Won) << stored[0];
    }
    // Neither hears a second verdict.
    EXPECT_FALSE(ann.nextService(1).has_value());
    EXPECT_FALSE(bob.nextService(1).has_value());
}

}  // namespace

// Two tilecrafter programs race each other over loopback with the built-in player: one waits
// with --match-listen, the other invites with --match-connect; one shows the win, the other
// the loss. A side killed (mid-race or on the versus screen) or frozen and woken again gives
// exactly one winner; a peer that breaks the order of a match, or never invites, is dropped;
// an inviter that cannot get in says why and stops.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "game/persist/DataSaveManager.h"
#include "host/desktop/MatchWire.h"
#include "tests/app_frame/TestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HeldPort.h"

namespace {

using Clock = tc::test::ChildProcess::Clock;

using tc::test::HeldPort;
using Program = tc::test::ChildProcess;

double secondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// A sanitized build runs the game several times slower, which is not the game's timing: it
// gets a second more wherever a test waits on the game.
constexpr double kSlack = TC_SANITIZED_BUILD ? 1.0 : 0.0;

// A stand-in for the other side that speaks the match messages by hand (in any order it
// likes), over ENet as the program does.
class HandPeer {
public:
    HandPeer() {
        enet_initialize();
        host_ = enet_host_create(nullptr, 1, 1, 0, 0);
    }
    ~HandPeer() {
        if (peer_) enet_peer_reset(peer_);
        if (host_) enet_host_destroy(host_);
    }
    bool connect(int port, double seconds = 10) {
        ENetAddress address{};
        enet_address_set_host(&address, "127.0.0.1");
        address.port = std::uint16_t(port);
        peer_ = enet_host_connect(host_, &address, 1, 0);
        return peer_ && pump(seconds, [this] { return connected_; });
    }
    void send(const host::wire::Message& m) {
        if (closed_) return;
        std::vector<std::uint8_t> bytes = host::wire::encode(m);
        ENetPacket* packet =
            enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
        // A packet the link would not take is still ours to free.
        if (packet && enet_peer_send(peer_, 0, packet) != 0) enet_packet_destroy(packet);
        enet_host_flush(host_);
    }
    // Services the link (answering pings with pings) until `done` or `seconds` have passed.
    template <class F>
    bool pump(double seconds, F done) {
        auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < end) {
            if (done()) return true;
            ENetEvent event;
            if (enet_host_service(host_, &event, 5) <= 0) continue;
            if (event.type == ENET_EVENT_TYPE_CONNECT) connected_ = true;
            if (event.type == ENET_EVENT_TYPE_DISCONNECT) closed_ = true;
            if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                auto m = host::wire::decode(event.packet->data, event.packet->dataLength);
                enet_packet_destroy(event.packet);
                if (!m) continue;
                received_.push_back(m->type);
                // While the test waits on the program (which may take its time on a loaded
                // machine) the link stays alive, as a real peer's would.
                if (m->type == host::wire::Type::Ping) keepAlive();
            }
        }
        return done();
    }
    bool got(host::wire::Type type) const {
        return std::find(received_.begin(), received_.end(), type) != received_.end();
    }
    bool closed() const { return closed_; }
    void keepAlive() { send({host::wire::Type::Ping, {}, {}, 0}); }

private:
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
    bool connected_ = false, closed_ = false;
    std::vector<host::wire::Type> received_;
};

class TwoPrograms : public ::testing::Test {
protected:
    std::vector<std::string> side(const std::string& match, const std::string& name,
                                  const std::string& folder) {
        return {"--headless",
                "--autoplay",
                match.substr(0, match.find(' ')),
                match.substr(match.find(' ') + 1),
                "--name",
                name,
                "--data",
                dir.file(folder + "-data"),
                "--screenshots",
                dir.file(folder + "-shots")};
    }
    // A program waiting for an opponent on a port the system had free, once it says so. A
    // process of another test may take that port in the moment between: then it is started
    // again on another one.
    std::unique_ptr<Program> listen(const std::string& folder, int& port) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            HeldPort held;
            port = held.port();
            if (port == 0) continue;
            held.release();
            auto program = std::make_unique<Program>(
                TC_TILECRAFTER_BIN, side("--match-listen " + std::to_string(port), "Ann", folder));
            if (program->waitForLine("waiting for an opponent on port " + std::to_string(port), 60))
                return program;
        }
        port = 0;
        return nullptr;
    }
    std::unique_ptr<Program> invite(int port, const std::string& folder = "joiner") {
        return std::make_unique<Program>(
            TC_TILECRAFTER_BIN,
            side("--match-connect 127.0.0.1:" + std::to_string(port), "Bob", folder));
    }
    // Waits for the side's first picture of the match screen: the match is on, the versus
    // screen up for 4.5 s from when it came.
    static bool waitForMatchScreen(Program& side, Clock::time_point* at, double seconds = 60) {
        return side.saysWithin("-puzzle-classic-", seconds, at);  // "screenshot <file>"
    }
    static bool decided(Program& side) { return side.saw("match won") || side.saw("match lost"); }
    // One side won and the other lost. Two built-in players clear the same three rounds at
    // nearly the same pace, so both may clear the last one before hearing of the other's;
    // each then keeps its own win, which both must have noticed and said.
    static bool oneWinnerOrACrossedFinish(Program& a, Program& b) {
        bool aWon = a.saw("match won"), bWon = b.saw("match won");
        bool aLost = a.saw("match lost"), bLost = b.saw("match lost");
        if ((aWon && bLost && !aLost && !bWon) || (bWon && aLost && !bLost && !aWon)) return true;
        const char* crossed = "cleared the last round at the same moment";
        return aWon && bWon && !aLost && !bLost && a.said(crossed) && b.said(crossed);
    }
    // A listener and an inviter on a port of their own, once the inviter shows the match
    // screen (its folders are named "listener<tag>" and "joiner<tag>").
    struct Pair {
        std::unique_ptr<Program> listener, joiner;
        std::string tag;
        bool onMatchScreen = false;
        Clock::time_point shown;
        bool undecided = false;  // neither side had a result at the moment asked for
        std::string output() const {
            return "listener:\n" + (listener ? listener->output() : "") + "joiner:\n" +
                   (joiner ? joiner->output() : "");
        }
    };
    Pair startMatch() {
        Pair pair;
        pair.tag = std::to_string(++matches_);
        int port = 0;
        pair.listener = listen("listener" + pair.tag, port);
        if (!pair.listener) return pair;
        pair.joiner = invite(port, "joiner" + pair.tag);
        pair.onMatchScreen =
            pair.joiner->started() && waitForMatchScreen(*pair.joiner, &pair.shown);
        return pair;
    }
    // A match `seconds` after the inviter's match screen came, with neither side's result in
    // yet. Three rounds of small boards can be over soon after the versus screens close, so
    // a match already decided at that moment is played again.
    Pair matchAfter(double seconds) {
        Pair pair;
        for (int attempt = 0; attempt < 3; ++attempt) {
            pair = startMatch();
            if (!pair.onMatchScreen) return pair;
            std::this_thread::sleep_until(pair.shown + std::chrono::duration<double>(seconds));
            pair.undecided = !decided(*pair.listener) && !decided(*pair.joiner);
            if (pair.undecided) return pair;
        }
        return pair;
    }
    // The match record a side's data folder holds: {wins, losses}.
    std::pair<int, int> storedRecord(const std::string& folder) {
        tc::DataSaveManager store(dir.file(folder + "-data") + "/");
        store.load();
        return {store.getInt(7, 0), store.getInt(8, 0)};
    }
    static void sleep(double seconds) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
    testsupport::TempDir dir;
    int matches_ = 0;
};

TEST_F(TwoPrograms, OneWinsAndTheOtherLoses) {
    int port = 0;
    auto listener = listen("listener", port);
    ASSERT_TRUE(listener) << "no port to listen on";
    auto joiner = invite(port);
    ASSERT_TRUE(joiner->started());
    EXPECT_EQ(joiner->wait(), 0) << joiner->output();
    EXPECT_EQ(listener->wait(), 0) << listener->output();
    EXPECT_TRUE(oneWinnerOrACrossedFinish(*listener, *joiner)) << "listener:\n"
                                                               << listener->output() << "joiner:\n"
                                                               << joiner->output();
}

TEST_F(TwoPrograms, KillingOneSideGivesTheOtherTheWinWithinTheSilenceLimit) {
    // Mid-race, and while the versus screens are still up: the one who stays has its result
    // 2 s after the other went silent, plus at most the screen's next clear check.
    struct Case {
        const char* when;
        double afterMatchScreen;
    };
    for (Case c : {Case{"mid-race", 5.5}, Case{"on the versus screen", 0.5}}) {
        SCOPED_TRACE(c.when);
        Pair pair = matchAfter(c.afterMatchScreen);
        ASSERT_TRUE(pair.onMatchScreen) << pair.output();
        ASSERT_TRUE(pair.undecided) << "too late to kill, three times over\n" << pair.output();
        Program& listener = *pair.listener;
        Program& joiner = *pair.joiner;
        joiner.kill();
        Clock::time_point killed = Clock::now(), won;
        EXPECT_EQ(listener.wait(30), 0) << listener.output();
        ASSERT_TRUE(listener.saw("match won", &won)) << listener.output();
        double seconds = secondsBetween(killed, won);
        RecordProperty(
            std::string("seconds_to_win_") + (c.afterMatchScreen > 1 ? "race" : "versus"),
            std::to_string(seconds));
        EXPECT_LT(seconds, 3.0 + kSlack) << "the win came " << seconds << " s after the kill";
        EXPECT_EQ(storedRecord("listener" + pair.tag).first, 1);
    }
}

TEST_F(TwoPrograms, FreezingOneSideMidRaceLeavesExactlyOneWinner) {
    // A laptop lid closed and opened again: the frozen side has lost the link itself, the
    // other wins, and each stores its own half of that one outcome. A freeze of 4 s is past
    // the other side's patience; one of 1.8 s may or may not be, and either way the frozen
    // side gives up.
    struct Case {
        bool freezeJoiner;
        double seconds;
    };
    for (Case c : {Case{true, 4.0}, Case{false, 1.8}}) {
        SCOPED_TRACE(testing::Message() << (c.freezeJoiner ? "joiner " : "listener ") << c.seconds);
        Pair pair = matchAfter(5.5);
        ASSERT_TRUE(pair.onMatchScreen) << pair.output();
        ASSERT_TRUE(pair.undecided) << "too late to freeze, three times over\n" << pair.output();
        Program& frozen = c.freezeJoiner ? *pair.joiner : *pair.listener;
        Program& awake = c.freezeJoiner ? *pair.listener : *pair.joiner;
        frozen.signal(SIGSTOP);
        sleep(c.seconds);
        frozen.signal(SIGCONT);
        EXPECT_EQ(frozen.wait(30), 0) << frozen.output();
        EXPECT_EQ(awake.wait(30), 0) << awake.output();
        EXPECT_TRUE(awake.saw("match won") && !awake.saw("match lost")) << awake.output();
        EXPECT_TRUE(frozen.saw("match lost") && !frozen.saw("match won")) << frozen.output();
        EXPECT_TRUE(frozen.saysWithin("stood still", 10)) << frozen.output();
        auto [frozenWins, frozenLosses] =
            storedRecord((c.freezeJoiner ? "joiner" : "listener") + pair.tag);
        auto [awakeWins, awakeLosses] =
            storedRecord((c.freezeJoiner ? "listener" : "joiner") + pair.tag);
        EXPECT_EQ(frozenWins + awakeWins, 1);
        EXPECT_EQ(awakeWins, 1);
        EXPECT_EQ(frozenLosses, 1);
        EXPECT_EQ(awakeLosses, 0);
    }
}

TEST_F(TwoPrograms, APeerThatBreaksTheOrderLosesAndOneThatNeverInvitesIsDropped) {
    using host::wire::Type;
    int port = 0;
    auto listener = listen("listener", port);
    ASSERT_TRUE(listener) << "no port to listen on";

    // First a peer that connects and never invites: it holds the one slot for a few seconds
    // only. A real inviter meanwhile is told the player is busy, and gets in once it is gone.
    HandPeer silent;
    ASSERT_TRUE(silent.connect(port));
    auto early = invite(port, "early");
    ASSERT_TRUE(early->started());
    EXPECT_TRUE(silent.pump(10, [&] {
        silent.keepAlive();
        return silent.closed();
    })) << "the silent peer was not dropped";
    EXPECT_TRUE(listener->saysWithin("did not invite", 10)) << listener->output();
    EXPECT_TRUE(early->saysWithin("that player is in a match", 10)) << early->output();
    EXPECT_EQ(early->wait(), 0) << early->output();
    EXPECT_EQ(listener->wait(), 0) << listener->output();
    EXPECT_TRUE(oneWinnerOrACrossedFinish(*early, *listener))
        << early->output() << listener->output();

    // Then one that plays by hand and claims the match after one round.
    auto second = listen("second", port);
    ASSERT_TRUE(second) << "no port to listen on";
    HandPeer cheat;
    ASSERT_TRUE(cheat.connect(port));
    cheat.send({Type::Invite, {"Eve", "KR", 0, 0}, {}, 0});
    ASSERT_TRUE(cheat.pump(30, [&] { return cheat.got(Type::Accept); })) << second->output();
    cheat.send({Type::Ready, {}, {}, 0});
    ASSERT_TRUE(cheat.pump(15, [&] {
        cheat.keepAlive();
        return cheat.got(Type::Ready);
    }));
    cheat.send({Type::Rounds, {}, {}, 1});
    cheat.send({Type::AllCleared, {}, {}, 0});
    EXPECT_TRUE(cheat.pump(5, [&] {
        cheat.keepAlive();
        return cheat.closed();
    }));
    EXPECT_EQ(second->wait(30), 0) << second->output();
    EXPECT_TRUE(second->saw("match won")) << second->output();
    EXPECT_TRUE(second->saysWithin("out of the order", 10)) << second->output();
    EXPECT_EQ(storedRecord("second"), std::make_pair(1, 0));
}

TEST_F(TwoPrograms, AnInviterThatCannotGetInSaysWhyAtOnceAndStops) {
    HeldPort nobody;
    int port = nobody.port();
    ASSERT_NE(port, 0);
    auto joiner = invite(port);
    ASSERT_TRUE(joiner->started());
    // Timed from when its link starts (it says so), not from the spawn: starting a program on a
    // loaded machine is not the game's delay.
    Clock::time_point started = Clock::now(), said;
    ASSERT_TRUE(joiner->waitFor(
        [](const std::string& l) { return l.rfind("inviting the player waiting at ", 0) == 0; }, 60,
        &started))
        << joiner->output();
    std::string where = "no player is waiting at 127.0.0.1:" + std::to_string(port);
    ASSERT_TRUE(joiner->saysWithin(where, 10, &said)) << joiner->output();
    EXPECT_LT(secondsBetween(started, said), 3.0 + kSlack);
    int status = joiner->wait(40);
    EXPECT_NE(status, -1) << "it must end by itself";
    EXPECT_EQ(status, 1) << joiner->output();
    EXPECT_TRUE(joiner->saysWithin("gave up inviting", 10)) << joiner->output();
}

}  // namespace

// Two tilecrafter programs race each other over loopback with the built-in player: one waits
// with --match-listen, the other invites with --match-connect; one shows the win, the other
// the loss. A side killed (mid-race or on the versus screen) or frozen and woken again gives
// exactly one winner; a peer that breaks the order of a match, or never invites, is dropped;
// an inviter that cannot get in says why and stops.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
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

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// A UDP port of this test's own range (others run tests on this machine at the same time)
// that nobody uses right now.
int freePort() {
    static int next = 46000 + (::getpid() % 250) * 4;
    for (int tries = 0; tries < 1000; ++tries) {
        int port = next;
        next = next >= 46999 ? 46000 : next + 1;
        int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(std::uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (free) return port;
    }
    return 0;
}

// One program run: its standard output and error read line by line, each with when it came.
class Program {
public:
    explicit Program(std::vector<std::string> args) {
        int out[2], err[2];
        if (::pipe(out) != 0 || ::pipe(err) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, err[0]);
        args.insert(args.begin(), TC_TILECRAFTER_BIN);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, TC_TILECRAFTER_BIN, &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        readers_[0] = std::thread([this, fd = out[0]] { read(fd, lines_); });
        readers_[1] = std::thread([this, fd = err[0]] { read(fd, errors_); });
    }
    ~Program() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGCONT);
            ::kill(pid_, SIGKILL);
            wait();
        }
        for (std::thread& r : readers_)
            if (r.joinable()) r.join();
    }
    bool started() const { return pid_ > 0; }
    void kill() { signal(SIGKILL); }
    void signal(int number) { ::kill(pid_, number); }
    // The exit status, or -1 when it did not end within `seconds` (it is then killed).
    int wait(double seconds = 120) {
        auto end = Clock::now() + std::chrono::duration<double>(seconds);
        int status = 0;
        while (Clock::now() < end) {
            pid_t done = ::waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                reaped_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        reaped_ = true;
        return -1;
    }
    // When the line came on standard output, if it has.
    bool saw(const std::string& line, Clock::time_point* at = nullptr) {
        return find(lines_, line, false, at);
    }
    // When a line holding `part` came on standard error, if one has.
    bool said(const std::string& part, Clock::time_point* at = nullptr) {
        return find(errors_, part, true, at);
    }
    // Waits up to `seconds` for such a line (it comes through a pipe, a moment after the fact).
    bool saysWithin(const std::string& part, double seconds) {
        auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (!said(part) && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return said(part);
    }
    std::string output() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string all;
        for (const auto& l : lines_) all += l.first + "\n";
        all += "-- stderr:\n";
        for (const auto& l : errors_) all += l.first + "\n";
        return all;
    }

private:
    using Lines = std::vector<std::pair<std::string, Clock::time_point>>;
    void read(int fd, Lines& into) {
        std::string line;
        char c;
        while (::read(fd, &c, 1) == 1) {
            if (c != '\n') {
                line += c;
                continue;
            }
            std::lock_guard<std::mutex> lock(mutex_);
            into.push_back({line, Clock::now()});
            line.clear();
        }
        ::close(fd);
    }
    bool find(const Lines& in, const std::string& text, bool part, Clock::time_point* at) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [line, when] : in) {
            if (part ? line.find(text) == std::string::npos : line != text) continue;
            if (at) *at = when;
            return true;
        }
        return false;
    }
    pid_t pid_ = -1;
    bool reaped_ = false;
    std::thread readers_[2];
    std::mutex mutex_;
    Lines lines_, errors_;
};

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
                if (auto m = host::wire::decode(event.packet->data, event.packet->dataLength))
                    received_.push_back(m->type);
                enet_packet_destroy(event.packet);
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
    std::unique_ptr<Program> listenOn(int port, const std::string& folder = "listener") {
        return std::make_unique<Program>(
            side("--match-listen " + std::to_string(port), "Ann", folder));
    }
    std::unique_ptr<Program> invite(int port, const std::string& folder = "joiner") {
        return std::make_unique<Program>(
            side("--match-connect 127.0.0.1:" + std::to_string(port), "Bob", folder));
    }
    // Waits for the side's first picture of the match screen: the match is on, the versus
    // screen up for 4.5 s from then.
    bool waitForMatchScreen(const std::string& folder, double seconds = 30) {
        std::string shots = dir.file(folder + "-shots");
        auto shown = [&] {
            std::error_code ec;
            for (const auto& f : std::filesystem::directory_iterator(shots, ec))
                if (f.path().filename().string().find("puzzle-classic") != std::string::npos)
                    return true;
            return false;
        };
        auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        while (!shown() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return shown();
    }
    // A listener and an inviter on a port of their own, once the inviter shows the match
    // screen (its folders are named "listener<tag>" and "joiner<tag>").
    struct Pair {
        std::unique_ptr<Program> listener, joiner;
        std::string tag;
        bool onMatchScreen = false;
    };
    Pair startMatch() {
        Pair pair;
        int port = freePort();
        pair.tag = std::to_string(port);
        pair.listener = listenOn(port, "listener" + pair.tag);
        sleep(0.2);
        pair.joiner = invite(port, "joiner" + pair.tag);
        pair.onMatchScreen = port != 0 && pair.listener->started() && pair.joiner->started() &&
                             waitForMatchScreen("joiner" + pair.tag);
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
};

TEST_F(TwoPrograms, OneWinsAndTheOtherLoses) {
    int port = freePort();
    ASSERT_NE(port, 0);
    auto listener = listenOn(port);
    ASSERT_TRUE(listener->started());
    sleep(0.2);
    auto joiner = invite(port);
    ASSERT_TRUE(joiner->started());
    EXPECT_EQ(joiner->wait(), 0) << joiner->output();
    EXPECT_EQ(listener->wait(), 0) << listener->output();
    bool listenerWon = listener->saw("match won"), joinerWon = joiner->saw("match won");
    bool listenerLost = listener->saw("match lost"), joinerLost = joiner->saw("match lost");
    EXPECT_TRUE((listenerWon && joinerLost) || (joinerWon && listenerLost))
        << "listener:\n"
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
        Pair pair = startMatch();
        ASSERT_TRUE(pair.onMatchScreen) << pair.joiner->output();
        auto& [listener, joiner, tag, onMatchScreen] = pair;
        sleep(c.afterMatchScreen);
        ASSERT_FALSE(listener->saw("match won") || listener->saw("match lost"))
            << "too late to kill";
        joiner->kill();
        Clock::time_point killed = Clock::now(), won;
        EXPECT_EQ(listener->wait(30), 0) << listener->output();
        ASSERT_TRUE(listener->saw("match won", &won)) << listener->output();
        double seconds = secondsBetween(killed, won);
        RecordProperty(
            std::string("seconds_to_win_") + (c.afterMatchScreen > 1 ? "race" : "versus"),
            std::to_string(seconds));
        EXPECT_LT(seconds, 3.0 + kSlack) << "the win came " << seconds << " s after the kill";
        EXPECT_EQ(storedRecord("listener" + tag).first, 1);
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
        Pair pair = startMatch();
        ASSERT_TRUE(pair.onMatchScreen) << pair.joiner->output();
        auto& [listener, joiner, tag, onMatchScreen] = pair;
        sleep(5.5);
        Program& frozen = c.freezeJoiner ? *joiner : *listener;
        Program& awake = c.freezeJoiner ? *listener : *joiner;
        ASSERT_FALSE(awake.saw("match won") || awake.saw("match lost")) << "too late to freeze";
        frozen.signal(SIGSTOP);
        sleep(c.seconds);
        frozen.signal(SIGCONT);
        EXPECT_EQ(frozen.wait(30), 0) << frozen.output();
        EXPECT_EQ(awake.wait(30), 0) << awake.output();
        EXPECT_TRUE(awake.saw("match won") && !awake.saw("match lost")) << awake.output();
        EXPECT_TRUE(frozen.saw("match lost") && !frozen.saw("match won")) << frozen.output();
        EXPECT_TRUE(frozen.saysWithin("stood still", 1)) << frozen.output();
        auto [frozenWins, frozenLosses] =
            storedRecord((c.freezeJoiner ? "joiner" : "listener") + tag);
        auto [awakeWins, awakeLosses] =
            storedRecord((c.freezeJoiner ? "listener" : "joiner") + tag);
        EXPECT_EQ(frozenWins + awakeWins, 1);
        EXPECT_EQ(awakeWins, 1);
        EXPECT_EQ(frozenLosses, 1);
        EXPECT_EQ(awakeLosses, 0);
    }
}

TEST_F(TwoPrograms, APeerThatBreaksTheOrderLosesAndOneThatNeverInvitesIsDropped) {
    using host::wire::Type;
    int port = freePort();
    ASSERT_NE(port, 0);
    auto listener = listenOn(port);
    ASSERT_TRUE(listener->started());
    sleep(0.5);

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
    EXPECT_TRUE(listener->saysWithin("did not invite", 1)) << listener->output();
    EXPECT_TRUE(early->saysWithin("that player is in a match", 1)) << early->output();
    EXPECT_EQ(early->wait(), 0) << early->output();
    EXPECT_EQ(listener->wait(), 0) << listener->output();
    EXPECT_TRUE(early->saw("match won") != listener->saw("match won"));

    // Then one that plays by hand and claims the match after one round.
    auto second = listenOn(port, "second");
    ASSERT_TRUE(second->started());
    sleep(0.5);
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
    EXPECT_TRUE(second->saysWithin("out of the order", 1)) << second->output();
    EXPECT_EQ(storedRecord("second"), std::make_pair(1, 0));
}

TEST_F(TwoPrograms, AnInviterThatCannotGetInSaysWhyAtOnceAndStops) {
    int port = freePort();
    ASSERT_NE(port, 0);
    auto joiner = invite(port);
    ASSERT_TRUE(joiner->started());
    Clock::time_point started = Clock::now(), said;
    std::string where = "no player is waiting at 127.0.0.1:" + std::to_string(port);
    while (!joiner->said(where, &said) && Clock::now() - started < std::chrono::seconds(10))
        sleep(0.05);
    ASSERT_TRUE(joiner->said(where)) << joiner->output();
    EXPECT_LT(secondsBetween(started, said), 3.0 + kSlack);
    int status = joiner->wait(40);
    EXPECT_NE(status, -1) << "it must end by itself";
    EXPECT_EQ(status, 1) << joiner->output();
    EXPECT_TRUE(joiner->saysWithin("gave up inviting", 1)) << joiner->output();
}

}  // namespace

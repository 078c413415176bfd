// The desktop match host: the network message layout and its checks, the games service's
// part as plain logic (with a scripted core and peer), and two hosts racing over loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "game/bridge/MessageCodes.h"
#include "host/desktop/MatchLink.h"
#include "host/desktop/MatchOrder.h"
#include "host/desktop/MatchSession.h"
#include "host/desktop/MatchWire.h"
#include "tests/support/HeldPort.h"

using namespace host;
using wire::Message;
using wire::PlayerCard;
using wire::Type;

namespace {

std::vector<std::uint8_t> bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out;
    for (int v : values) out.push_back(std::uint8_t(v));
    return out;
}

TEST(MatchWire, EveryMessageRoundTrips) {
    const Message messages[] = {
        {Type::Invite, {"Ann", "KR", 12, 3}, {}, 0},
        {Type::Accept, {"\xEC\xB9\x9C\xEA\xB5\xAC \xF0\x9F\x8E\xB2", "none", 0, 2147483647}, {}, 0},
        {Type::Accept, {std::string(127, 'n'), "US", 1, 1}, {}, 0},
        {Type::Ready, {}, {}, 0},
        {Type::Snapshot, {}, {0xFF, 0x00, 0x80, 0x04}, 0},
        {Type::Rounds, {}, {}, 3},
        {Type::AllCleared, {}, {}, 0},
        {Type::Leave, {}, {}, 0},
        {Type::Rematch, {}, {}, 0},
        {Type::Ping, {}, {}, 0},
    };
    for (const Message& m : messages) {
        SCOPED_TRACE(int(m.type));
        std::vector<std::uint8_t> packet = wire::encode(m);
        ASSERT_FALSE(packet.empty());
        EXPECT_LE(packet.size(), wire::kMaxPacketBytes);
        auto back = wire::decode(packet.data(), packet.size());
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, m);
    }
    EXPECT_EQ(wire::encode({Type::Snapshot, {}, {1, 2, 3, 4}, 0}), bytes({4, 1, 1, 2, 3, 4}));
    EXPECT_EQ(wire::encode({Type::Invite, {"Al", "JP", 1, 258}, {}, 0}),
              bytes({1, 1, 2, 'A', 'l', 2, 'J', 'P', 0, 0, 0, 1, 0, 0, 1, 2}));
}

TEST(MatchWire, BrokenOrHostilePacketsAreDropped) {
    const std::vector<std::uint8_t> card = {1, 1, 2, 'A', 'l', 2, 'J', 'P', 0, 0, 0, 1, 0, 0, 1, 2};
    auto with = [&](std::size_t at, int value) {
        std::vector<std::uint8_t> p = card;
        p[at] = std::uint8_t(value);
        return p;
    };
    struct Case {
        const char* why;
        std::vector<std::uint8_t> packet;
    };
    std::vector<std::uint8_t> longer = card;
    longer.push_back(0);
    std::vector<std::uint8_t> huge(4000, 1);
    const Case cases[] = {
        {"empty", {}},
        {"type only", bytes({3})},
        {"other protocol version", bytes({3, 2})},
        {"unknown type", bytes({0, 1})},
        {"unknown type past the last", bytes({10, 1})},
        {"payload on a plain message", bytes({3, 1, 0})},
        {"short snapshot", bytes({4, 1, 1, 2, 3})},
        {"long snapshot", bytes({4, 1, 1, 2, 3, 4, 5})},
        {"rounds 0", bytes({5, 1, 0})},
        {"rounds 4", bytes({5, 1, 4})},
        {"rounds 255", bytes({5, 1, 255})},
        {"card cut short", std::vector<std::uint8_t>(card.begin(), card.end() - 1)},
        {"card with a byte too many", longer},
        {"name length past the end", with(2, 200)},
        {"empty name", bytes({1, 1, 0, 2, 'J', 'P', 0, 0, 0, 0, 0, 0, 0, 0})},
        {"name with a control character", with(3, '\n')},
        {"name with a zero byte", with(4, 0)},
        {"name not UTF-8", with(3, 0xFF)},
        {"country not letters", with(6, '/')},
        {"negative wins", with(8, 0x80)},
        {"far too long", huge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(wire::decode(c.packet.data(), c.packet.size()).has_value());
    }
    std::vector<std::uint8_t> longName = {1, 1, 128};
    longName.insert(longName.end(), 128, 'x');
    longName.insert(longName.end(), {2, 'J', 'P', 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_FALSE(wire::decode(longName.data(), longName.size()).has_value());
    EXPECT_FALSE(wire::decode(nullptr, 4).has_value());
    // The sender holds itself to the same rules.
    EXPECT_TRUE(wire::encode({Type::Invite, {"", "KR", 0, 0}, {}, 0}).empty());
    EXPECT_TRUE(wire::encode({Type::Rounds, {}, {}, 4}).empty());
}

TEST(MatchWire, CardNamesFitTheField) {
    EXPECT_EQ(wire::cardName("Ann"), "Ann");
    EXPECT_EQ(wire::cardName(""), "Player");
    EXPECT_EQ(wire::cardName("\n\t"), "Player");
    EXPECT_EQ(wire::cardName("a\x01"
                             "b\xFF"
                             "c"),
              "abc");
    std::string korean;
    for (int i = 0; i < 50; ++i) korean += "\xEC\xB9\x9C";  // 150 bytes
    std::string cut = wire::cardName(korean);
    EXPECT_EQ(cut.size(), 126u);  // 42 whole characters
    EXPECT_TRUE(wire::isValidName(cut));
}

// --- which message may follow which --------------------------------------------------

TEST(MatchOrderRules, EachMessageIsTakenIgnoredOrRefusedByWhatCameBefore) {
    using Side = MatchOrder::Side;
    using V = MatchOrder::Verdict;
    constexpr Side A = Side::First, B = Side::Second;
    const Message invite{Type::Invite, {"Ann", "KR", 0, 0}, {}, 0};
    const Message accept{Type::Accept, {"Bob", "US", 0, 0}, {}, 0};
    const Message ready{Type::Ready, {}, {}, 0};
    const Message snap{Type::Snapshot, {}, {1, 2, 3, 4}, 0};
    const Message cleared{Type::AllCleared, {}, {}, 0};
    const Message rematch{Type::Rematch, {}, {}, 0};
    const Message leave{Type::Leave, {}, {}, 0};
    auto rounds = [](int n) { return Message{Type::Rounds, {}, {}, n}; };
    struct Step {
        Side from;
        Message message;
        V verdict;
    };
    // The order up to the race, shared by the cases below.
    const std::vector<Step> toRace = {
        {A, invite, V::Take}, {B, accept, V::Take}, {A, snap, V::Take},
        {A, ready, V::Take},  {B, ready, V::Take},
    };
    struct Case {
        const char* what;
        bool fromRace;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a whole match, a late word from the loser and a rematch",
         true,
         {{A, rounds(1), V::Take},
          {B, rounds(1), V::Take},
          {A, rounds(2), V::Take},
          {A, rounds(3), V::Take},
          {A, cleared, V::Take},
          {B, rounds(2), V::Ignore},
          {B, cleared, V::Ignore},
          {B, snap, V::Ignore},
          {A, rematch, V::Take},
          {A, rematch, V::Ignore},
          {B, rematch, V::Take},
          {B, rounds(1), V::Refuse}}},
        {"a round before the race began",
         false,
         {{A, invite, V::Take}, {B, accept, V::Take}, {B, rounds(1), V::Refuse}}},
        {"a round before the other side was ready",
         false,
         {{A, invite, V::Take},
          {B, accept, V::Take},
          {B, ready, V::Take},
          {B, rounds(1), V::Refuse}}},
        {"rounds that jump", true, {{B, rounds(1), V::Take}, {B, rounds(3), V::Refuse}}},
        {"a round told twice", true, {{B, rounds(1), V::Take}, {B, rounds(1), V::Refuse}}},
        {"a result before three rounds",
         true,
         {{B, rounds(1), V::Take}, {B, rounds(2), V::Take}, {B, cleared, V::Refuse}}},
        {"a result before the race",
         false,
         {{A, invite, V::Take}, {B, accept, V::Take}, {B, cleared, V::Refuse}}},
        {"a second invitation", false, {{A, invite, V::Take}, {B, invite, V::Refuse}}},
        {"the inviter accepting itself", false, {{A, invite, V::Take}, {A, accept, V::Refuse}}},
        {"an answer to no invitation", false, {{B, accept, V::Refuse}}},
        {"a ready before the match", false, {{A, invite, V::Take}, {B, ready, V::Refuse}}},
        {"a ready told twice",
         false,
         {{A, invite, V::Take}, {B, accept, V::Take}, {B, ready, V::Take}, {B, ready, V::Refuse}}},
        {"a rematch during the race", true, {{B, rematch, V::Refuse}}},
        {"a snapshot before the match", false, {{A, snap, V::Ignore}, {A, invite, V::Take}}},
        {"nothing counts after a side left",
         true,
         {{B, leave, V::Take}, {B, rounds(3), V::Ignore}, {A, cleared, V::Ignore}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MatchOrder order;
        std::vector<Step> steps = c.fromRace ? toRace : std::vector<Step>{};
        steps.insert(steps.end(), c.steps.begin(), c.steps.end());
        for (std::size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(order.next(steps[i].from, steps[i].message), steps[i].verdict);
        }
    }
    MatchOrder order;
    for (const Step& step : toRace) order.next(step.from, step.message);
    EXPECT_EQ(order.phase(), MatchOrder::Phase::Racing);
    for (int n = 1; n <= 3; ++n) order.next(B, rounds(n));
    order.next(B, cleared);
    EXPECT_EQ(order.phase(), MatchOrder::Phase::Over);
    EXPECT_EQ(order.winner(), B);
    EXPECT_EQ(order.rounds(B), 3);
}

// --- the session, with a scripted core and peer ------------------------------------

class Session : public ::testing::Test {
public:
    MatchSession make(MatchSession::Role role) {
        MatchSession::Core core;
        core.receive = [this](int c) { log.push_back("receive " + std::to_string(c)); };
        core.receiveDataII = [this](int c, int v) {
            log.push_back("number " + std::to_string(c) + " " + std::to_string(v));
        };
        core.receiveChar = [this](int c, const char* t) {
            log.push_back("text " + std::to_string(c) + " " + t);
        };
        core.receiveBytes = [this](const unsigned char* b, std::size_t n) {
            log.push_back("bytes " + std::to_string(n) + " " + std::to_string(b[0]));
        };
        core.gameStart = [this] { log.push_back("gameStart"); };
        core.ownCard = [] { return PlayerCard{"Me", "KR", 5, 6}; };
        return MatchSession(role, core, [this](const Message& m) { sent.push_back(m); });
    }
    std::vector<Type> sentTypes() {
        std::vector<Type> out;
        for (const Message& m : sent)
            if (m.type != Type::Ping) out.push_back(m.type);
        return out;
    }
    // The link's loop runs every few milliseconds: time passes in small steps, with the
    // other side's pings keeping it alive unless `peerQuiet`.
    void pass(MatchSession& s, double from, double to, bool peerQuiet = false) {
        for (double t = from; t <= to + 1e-9; t += 0.01) {
            if (!peerQuiet && std::fmod(t, 0.25) < 0.01) s.fromPeer({Type::Ping, {}, {}, 0}, t);
            s.tick(t);
        }
    }
    // An inviting session in a race against "Bob" at time 1.
    MatchSession racing() {
        MatchSession s = make(MatchSession::Role::Connecting);
        s.peerConnected(0);
        s.fromPeer({Type::Accept, {"Bob", "US", 0, 4}, {}, 0}, 0.5);
        s.fromGame(7);
        s.fromPeer({Type::Ready, {}, {}, 0}, 1.0);
        log.clear();
        sent.clear();
        return s;
    }
    std::vector<std::string> log;
    std::vector<Message> sent;
};

TEST_F(Session, TheInvitedSideAsksTheGameThenStartsWithTheInvitersCard) {
    MatchSession s = make(MatchSession::Role::Listening);
    s.fromGame(19);  // nothing to accept yet
    s.peerConnected(0);
    s.fromPeer({Type::Invite, {"Ann", "JP", 9, 1}, {}, 0}, 0.1);
    EXPECT_TRUE(log.empty()) << "held until the game can ask";
    s.gameCanAsk();
    EXPECT_EQ(log, std::vector<std::string>{"text 18 Ann"});
    s.gameCanAsk();
    EXPECT_EQ(s.state(), MatchSession::State::Invited);
    s.fromGame(19);
    EXPECT_EQ(log, (std::vector<std::string>{"text 18 Ann", "text 24 Ann", "text 25 JP",
                                             "number 26 9", "number 27 1", "gameStart"}));
    ASSERT_EQ(sentTypes(), std::vector<Type>{Type::Accept});
    EXPECT_EQ(sent.back().player, (PlayerCard{"Me", "KR", 5, 6}));
}

TEST_F(Session, TheInviterStartsOnTheYesAndBothReadiesBeginTheMatch) {
    MatchSession s = make(MatchSession::Role::Connecting);
    s.peerConnected(0);
    ASSERT_EQ(sentTypes(), std::vector<Type>{Type::Invite});
    s.fromPeer({Type::Accept, {"Bob", "US", 0, 4}, {}, 0}, 0.2);
    EXPECT_EQ(log, (std::vector<std::string>{"text 24 Bob", "text 25 US", "number 26 0",
                                             "number 27 4", "gameStart"}));
    log.clear();
    s.fromGame(7);
    EXPECT_TRUE(log.empty()) << "the other side is not ready yet";
    s.fromPeer({Type::Ready, {}, {}, 0}, 0.3);
    EXPECT_EQ(log, std::vector<std::string>{"receive 7"});
    s.fromGame(7);
    EXPECT_EQ(log.size(), 1u) << "one 7 per match";
    std::vector<Type> types = sentTypes();
    EXPECT_EQ(std::count(types.begin(), types.end(), Type::Ready), 1);
}

TEST_F(Session, PlayIsRelayedBothWaysAndTheLastRoundDecides) {
    MatchSession s = racing();
    s.fromGameSnapshot({0x80, 0, 0, 0});
    s.fromGameRounds(1);
    s.fromGameRounds(0);  // out of range: not sent
    s.fromGameRounds(4);
    s.fromGameRounds(3);  // skips round 2: not sent
    s.fromPeer({Type::Snapshot, {}, {0xFC, 0, 0, 0}, 0}, 1.1);
    s.fromPeer({Type::Rounds, {}, {}, 1}, 1.2);
    s.fromPeer({Type::Rounds, {}, {}, 2}, 1.3);
    s.fromPeer({Type::Rounds, {}, {}, 3}, 1.4);
    EXPECT_EQ(sentTypes(), (std::vector<Type>{Type::Snapshot, Type::Rounds}));
    EXPECT_EQ(sent[1].rounds, 1);
    EXPECT_EQ(log,
              (std::vector<std::string>{"bytes 4 252", "number 9 1", "number 9 2", "number 9 3"}));
    s.fromPeer({Type::AllCleared, {}, {}, 0}, 1.5);
    EXPECT_EQ(log.back(), "receive 4");
    EXPECT_EQ(s.state(), MatchSession::State::Over);
    // Both cleared within the same moment: the late word changes nothing.
    s.fromPeer({Type::AllCleared, {}, {}, 0}, 1.6);
    s.fromPeer({Type::Snapshot, {}, {1, 1, 1, 1}, 0}, 1.6);
    EXPECT_EQ(log.size(), 5u);
    EXPECT_EQ(s.state(), MatchSession::State::Over);
    EXPECT_FALSE(s.lastRoundsCrossed()) << "the other side won; its word was not late";
}

TEST_F(Session, LastRoundsThatCrossEachOtherAreNoticed) {
    MatchSession s = racing();
    for (int n = 1; n <= 3; ++n) s.fromGameRounds(n);
    for (int n = 1; n <= 3; ++n) s.fromPeer({Type::Rounds, {}, {}, n}, 1.0 + n / 10.0);
    s.fromGame(4);
    EXPECT_FALSE(s.lastRoundsCrossed());
    // The other side's last round was on its way before this side's reached it.
    s.fromPeer({Type::AllCleared, {}, {}, 0}, 1.5);
    EXPECT_TRUE(s.lastRoundsCrossed());
    EXPECT_EQ(std::count(log.begin(), log.end(), "receive 4"), 0) << "this side keeps its win";
    // A rematch starts with nothing crossed.
    s.fromGame(3);
    s.fromPeer({Type::Rematch, {}, {}, 0}, 1.6);
    ASSERT_EQ(s.state(), MatchSession::State::Playing);
    EXPECT_FALSE(s.lastRoundsCrossed());
}

TEST_F(Session, ARematchStartsOnlyWhenBothAsked) {
    MatchSession s = racing();
    s.fromGame(3);  // still playing: no rematch to ask for
    for (int n = 1; n <= 3; ++n) s.fromGameRounds(n);
    s.fromGame(4);
    EXPECT_EQ(s.state(), MatchSession::State::Over);
    log.clear();
    s.fromGame(3);
    EXPECT_TRUE(log.empty());
    s.fromPeer({Type::Rematch, {}, {}, 0}, 1.1);
    EXPECT_EQ(log, std::vector<std::string>{"gameStart"});
    EXPECT_EQ(s.state(), MatchSession::State::Playing);
    // The next match needs both readies again.
    s.fromGame(7);
    EXPECT_EQ(log.size(), 1u);
    s.fromPeer({Type::Ready, {}, {}, 0}, 1.2);
    EXPECT_EQ(log.back(), "receive 7");
}

TEST_F(Session, TheOneWhoStaysWinsWhenTheOtherLeavesClosesFallsSilentOrBreaksTheOrder) {
    using Ending = MatchSession::Ending;
    struct Case {
        const char* how;
        bool raced;  // the race had begun
        std::function<void(Session&, MatchSession&)> end;
        Ending ending;
    };
    const Case cases[] = {
        {"leaves", true,
         [](Session&, MatchSession& s) {
             s.fromPeer({Type::Leave, {}, {}, 0}, 1.0);
         },
         Ending::PeerLeft},
        {"closes", true, [](Session&, MatchSession& s) { s.peerGone(); }, Ending::PeerLeft},
        {"falls silent", true,
         [](Session& t, MatchSession& s) {
             t.pass(s, 1.0, 2.9, true);  // heard last at 1.0: not yet 2 s
             EXPECT_EQ(s.state(), MatchSession::State::Playing);
             t.pass(s, 2.91, 3.1, true);
         },
         Ending::PeerSilent},
        {"falls silent on the versus screen", false,
         [](Session& t, MatchSession& s) { t.pass(s, 0.6, 3.0, true); }, Ending::PeerSilent},
        {"leaves the versus screen", false,
         [](Session&, MatchSession& s) {
             s.fromPeer({Type::Leave, {}, {}, 0}, 1.0);
         },
         Ending::PeerLeft},
        {"claims a round before the race", false,
         [](Session&, MatchSession& s) {
             s.fromPeer({Type::Rounds, {}, {}, 1}, 0.7);
         },
         Ending::PeerBrokeOrder},
        {"claims the win after one round", true,
         [](Session&, MatchSession& s) {
             s.fromPeer({Type::Rounds, {}, {}, 1}, 1.1);
             s.fromPeer({Type::AllCleared, {}, {}, 0}, 1.2);
         },
         Ending::PeerBrokeOrder},
        {"jumps to the last round", true,
         [](Session&, MatchSession& s) {
             s.fromPeer({Type::Rounds, {}, {}, 3}, 1.1);
         },
         Ending::PeerBrokeOrder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        log.clear();
        MatchSession s = c.raced ? racing() : make(MatchSession::Role::Connecting);
        if (!c.raced) {
            s.peerConnected(0);
            s.fromPeer({Type::Accept, {"Bob", "US", 0, 4}, {}, 0}, 0.5);
            log.clear();
        }
        c.end(*this, s);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), "receive 2");
        EXPECT_EQ(s.state(), MatchSession::State::PeerGone);
        EXPECT_EQ(s.ending(), c.ending);
        EXPECT_FALSE(s.wantsPeer()) << "the link to the other side is dropped";
        s.peerGone();
        s.fromPeer({Type::AllCleared, {}, {}, 0}, 5);
        EXPECT_EQ(std::count(log.begin(), log.end(), "receive 2"), 1);
        EXPECT_EQ(std::count(log.begin(), log.end(), "receive 4"), 0);
    }
    // After the result, or before any match, a departure decides nothing.
    log.clear();
    MatchSession over = racing();
    for (int n = 1; n <= 3; ++n) over.fromGameRounds(n);
    over.fromGame(4);
    over.peerGone();
    MatchSession early = make(MatchSession::Role::Listening);
    early.peerConnected(0);
    pass(early, 0, 3, true);
    EXPECT_EQ(std::count(log.begin(), log.end(), "receive 2"), 0);
}

TEST_F(Session, ASideWhoseOwnLoopStoodStillHasLostTheLinkItself) {
    // Frozen for longer than the other side waits: the other side has won by now; this one
    // gives the match up on waking, whatever it finds waiting for it.
    for (double pause : {1.6, 1.9, 2.5, 30.0}) {
        SCOPED_TRACE(pause);
        log.clear();
        MatchSession s = racing();
        pass(s, 1.0, 2.0);
        double woke = 2.0 + pause;
        s.fromPeer({Type::Snapshot, {}, {0xFF, 0, 0, 0}, 0}, woke);  // waited in the socket
        EXPECT_EQ(log, std::vector<std::string>{"receive 4"});
        EXPECT_EQ(s.state(), MatchSession::State::Left);
        EXPECT_EQ(s.ending(), MatchSession::Ending::OwnStall);
        ASSERT_FALSE(sentTypes().empty());
        EXPECT_EQ(sentTypes().back(), Type::Leave) << "the other side is told the match is theirs";
        pass(s, woke, woke + 3, true);
        s.fromPeer({Type::AllCleared, {}, {}, 0}, woke + 3);
        EXPECT_EQ(log.size(), 1u) << "one outcome";
    }
    // A short pause, well inside the other side's patience, changes nothing; nor does a
    // long one before or after the match.
    log.clear();
    MatchSession brief = racing();
    pass(brief, 1.0, 2.0);
    pass(brief, 3.2, 4.0);
    EXPECT_EQ(brief.state(), MatchSession::State::Playing);
    MatchSession invited = make(MatchSession::Role::Listening);
    invited.peerConnected(0);
    invited.fromPeer({Type::Invite, {"Ann", "JP", 9, 1}, {}, 0}, 0.1);
    invited.tick(5);
    EXPECT_TRUE(log.empty()) << log.front();
}

TEST_F(Session, APeerThatNeverInvitesIsDroppedToFreeTheSlot) {
    MatchSession s = make(MatchSession::Role::Listening);
    s.peerConnected(0);
    pass(s, 0, MatchSession::kInviteWait - 0.1);
    EXPECT_EQ(s.state(), MatchSession::State::Connected);
    pass(s, MatchSession::kInviteWait - 0.1, MatchSession::kInviteWait + 0.1);
    EXPECT_EQ(s.state(), MatchSession::State::PeerGone);
    EXPECT_EQ(s.ending(), MatchSession::Ending::NoInvitation);
    EXPECT_TRUE(log.empty());
    // One that invites in time keeps its place while the player thinks it over.
    MatchSession asked = make(MatchSession::Role::Listening);
    asked.peerConnected(0);
    asked.fromPeer({Type::Invite, {"Ann", "JP", 9, 1}, {}, 0}, 1);
    pass(asked, 1, 20);
    EXPECT_EQ(asked.state(), MatchSession::State::Invited);
}

TEST_F(Session, LeavingTellsTheOtherSideOnceAndEndsTheSession) {
    MatchSession s = make(MatchSession::Role::Connecting);
    s.peerConnected(0);
    s.fromPeer({Type::Accept, {"Bob", "US", 0, 4}, {}, 0}, 0);
    sent.clear();
    s.fromGame(22);
    s.fromGame(22);  // the quit dialog sends it twice
    EXPECT_EQ(sentTypes(), std::vector<Type>{Type::Leave});
    EXPECT_FALSE(s.wantsPeer());
    log.clear();
    s.fromPeer({Type::AllCleared, {}, {}, 0}, 1);
    s.tick(9);
    EXPECT_TRUE(log.empty());
}

TEST_F(Session, PingsKeepTheLinkAlive) {
    MatchSession s = make(MatchSession::Role::Connecting);
    s.peerConnected(0);
    sent.clear();
    for (double t = 0.05; t < 1.0; t += 0.05) s.tick(t);
    EXPECT_GE(sent.size(), 3u);
    for (const Message& m : sent) EXPECT_EQ(m.type, Type::Ping);
}

// --- two hosts over loopback -------------------------------------------------------

// A core that records what one side's game would be told, safe to read from the test.
struct RecordingCore {
    std::mutex mutex;
    std::vector<std::string> calls;
    void add(std::string call) {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(std::move(call));
    }
    bool has(const std::string& call) {
        std::lock_guard<std::mutex> lock(mutex);
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
    std::vector<std::string> snapshot() {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
    MatchSession::Core core(std::string name) {
        MatchSession::Core c;
        c.receive = [this](int code) { add("receive " + std::to_string(code)); };
        c.receiveDataII = [this](int code, int v) {
            add("number " + std::to_string(code) + " " + std::to_string(v));
        };
        c.receiveChar = [this](int code, const char* t) {
            add("text " + std::to_string(code) + " " + t);
        };
        c.receiveBytes = [this](const unsigned char* b, std::size_t n) {
            add("bytes " + std::to_string(n) + " " + std::to_string(b[0]));
        };
        c.gameStart = [this] { add("gameStart"); };
        c.ownCard = [name] { return PlayerCard{name, "KR", 2, 1}; };
        return c;
    }
};

template <class F>
bool eventually(F condition, double seconds = 5.0) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

TEST(MatchOverLoopback, TwoHostsRaceAndTheOneLeftAloneWins) {
    RecordingCore listenerGame, joinerGame;
    MatchLink::Options listen;
    listen.listen = true;
    listen.port = 0;
    MatchLink listener(listen, listenerGame.core("Lis"));
    std::string error;
    ASSERT_TRUE(listener.start(error)) << error;
    listener.gameCanAsk();
    ASSERT_NE(listener.port(), 0);

    MatchLink::Options connect;
    connect.host = "127.0.0.1";
    connect.port = listener.port();
    auto joiner = std::make_unique<MatchLink>(connect, joinerGame.core("Joe"));
    ASSERT_TRUE(joiner->start(error)) << error;

    ASSERT_TRUE(eventually([&] { return listenerGame.has("text 18 Joe"); }));
    listener.fromGame(19);
    ASSERT_TRUE(eventually([&] { return joinerGame.has("gameStart"); }));
    EXPECT_EQ(joinerGame.snapshot(),
              (std::vector<std::string>{"text 24 Lis", "text 25 KR", "number 26 2", "number 27 1",
                                        "gameStart"}));
    listener.fromGame(7);
    joiner->fromGame(7);
    ASSERT_TRUE(
        eventually([&] { return listenerGame.has("receive 7") && joinerGame.has("receive 7"); }));
    joiner->fromGameSnapshot({0x80, 0, 0, 4});
    listener.fromGameRounds(1);
    ASSERT_TRUE(eventually(
        [&] { return listenerGame.has("bytes 4 128") && joinerGame.has("number 9 1"); }));

    // The joining side disappears without a word, as a killed process does.
    joiner->vanish();
    auto gone = std::chrono::steady_clock::now();
    ASSERT_TRUE(eventually([&] { return listenerGame.has("receive 2"); }, 4.0));
    double after = std::chrono::duration<double>(std::chrono::steady_clock::now() - gone).count();
    EXPECT_GE(after, 1.5) << "only silence tells a vanished side";
    // The link's state follows a moment after the game was told.
    EXPECT_TRUE(eventually([&] { return listener.state() == MatchSession::State::PeerGone; }, 1.0));

    // The listener takes the next opponent on the same port.
    RecordingCore nextGame;
    joiner = std::make_unique<MatchLink>(connect, nextGame.core("Nia"));
    ASSERT_TRUE(joiner->start(error)) << error;
    ASSERT_TRUE(eventually([&] { return listenerGame.has("text 18 Nia"); }));
}

TEST(MatchOverLoopback, ClosingEndsTheMatchAtOnceAndAStrangerIsTurnedAway) {
    RecordingCore a, b, c;
    MatchLink::Options listen;
    listen.listen = true;
    MatchLink listener(listen, a.core("A"));
    std::string error;
    ASSERT_TRUE(listener.start(error)) << error;
    listener.gameCanAsk();
    MatchLink::Options connect;
    connect.port = listener.port();
    MatchLink joiner(connect, b.core("B"));
    ASSERT_TRUE(joiner.start(error)) << error;
    ASSERT_TRUE(eventually([&] { return a.has("text 18 B"); }));
    listener.fromGame(19);
    ASSERT_TRUE(eventually([&] { return b.has("gameStart"); }));

    // A third host finds the one seat taken.
    MatchLink stranger(connect, c.core("C"));
    ASSERT_TRUE(stranger.start(error)) << error;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(a.has("text 18 C"));

    listener.stop();  // the window closed
    ASSERT_TRUE(eventually([&] { return b.has("receive 2"); }, 1.5));
}

TEST(MatchOverLoopback, TheInviterWaitsForTheOtherSideToListen) {
    // The inviter knocks for a while at a port held by a socket that never answers; then the
    // port is let go and the listener takes it. Another process may take the port in that
    // moment (tests run side by side), and then it is all done again on another one.
    for (int attempt = 0;; ++attempt) {
        ASSERT_LT(attempt, 5) << "no port stayed free for the listener";
        RecordingCore a, b;
        tc::test::HeldPort nobody;
        ASSERT_NE(nobody.port(), 0);
        MatchLink::Options connect;
        connect.port = std::uint16_t(nobody.port());
        MatchLink joiner(connect, b.core("B"));
        std::string error;
        ASSERT_TRUE(joiner.start(error)) << error;
        // Its first attempts go unanswered.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        ASSERT_FALSE(b.has("gameStart"));
        MatchLink::Options listen;
        listen.listen = true;
        listen.port = connect.port;
        MatchLink listener(listen, a.core("A"));
        nobody.release();
        if (!listener.start(error)) continue;
        listener.gameCanAsk();
        EXPECT_TRUE(eventually([&] { return a.has("text 18 B"); }, 20.0));
        break;
    }
}

TEST(MatchOverLoopback, APortInUseIsReported) {
    RecordingCore a, b;
    MatchLink::Options listen;
    listen.listen = true;
    MatchLink first(listen, a.core("A"));
    std::string error;
    ASSERT_TRUE(first.start(error)) << error;
    listen.port = first.port();
    MatchLink second(listen, b.core("B"));
    EXPECT_FALSE(second.start(error));
    EXPECT_NE(error.find(std::to_string(first.port())), std::string::npos);
    MatchLink::Options nowhere;
    nowhere.host = "no such host.invalid";
    nowhere.port = 1;
    MatchLink lost(nowhere, b.core("B"));
    EXPECT_FALSE(lost.start(error));
}

}  // namespace

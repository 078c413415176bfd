// The referee decides once, from the order of the messages alone, and the service's packets
// decode only when they are exactly right.
#include <gtest/gtest.h>

#include <set>

#include "host/desktop/ServiceWire.h"
#include "server/Referee.h"

namespace {

using host::wire::Type;
using matchd::Referee;
using D = Referee::Decision;

// Builds the message as a struct, since the referee is given decoded messages and no bytes are
// involved.
host::wire::Message msg(Type type, int rounds = 0) {
    host::wire::Message m;
    m.type = type;
    m.rounds = rounds;
    if (type == Type::Invite || type == Type::Accept) m.player = {"P", "KR", 0, 0};
    return m;
}

// Invitation, answer, both ready: the rounds may begin.
void begin(Referee& r) {
    // Side 0 is the inviter and side 1 the invited. The order counts, as an answer before the
    // invitation already breaks the match. A failed ASSERT returns from begin() only, so the
    // calling test runs on.
    ASSERT_TRUE(r.onMessage(0, msg(Type::Invite)));
    ASSERT_TRUE(r.onMessage(1, msg(Type::Accept)));
    ASSERT_TRUE(r.onMessage(0, msg(Type::Ready)));
    ASSERT_TRUE(r.onMessage(1, msg(Type::Ready)));
}

// The decision is final: once made, later messages, a departure and abandon() leave it as it is.
TEST(Referee, TheFirstThirdRoundWinsAndNothingChangesItAfterwards) {
    Referee r;
    begin(r);
    // Each side's rounds are counted apart: side 1 and then side 0 report round 1, then both
    // report round 2, and none of it is out of order. A true result means the message goes on to
    // the opponent.
    for (int round = 1; round <= 2; ++round) {
        EXPECT_TRUE(r.onMessage(1, msg(Type::Rounds, round)));
        EXPECT_TRUE(r.onMessage(0, msg(Type::Rounds, round)));
    }
    // A snapshot between rounds is passed on and leaves the counts alone.
    EXPECT_TRUE(r.onMessage(1, msg(Type::Snapshot)));
    EXPECT_FALSE(r.decided());
    // Side 1 gets to 3 while side 0 stands at 2, so side 1 wins.
    EXPECT_TRUE(r.onMessage(1, msg(Type::Rounds, 3)));  // the opponent still sees it
    EXPECT_EQ(r.decision(), D::Won1);
    EXPECT_EQ(r.reason(), Referee::Reason::ThirdRound);
    // The other's third round a moment later, its own last word, leaving, silence: all late.
    EXPECT_FALSE(r.onMessage(0, msg(Type::Rounds, 3)));
    EXPECT_FALSE(r.onMessage(0, msg(Type::AllCleared)));
    // The winner is the one reported gone here. Had the decision still been open, this would have
    // counted against side 1.
    r.onGone(1, true);
    r.abandon();
    EXPECT_EQ(r.decision(), D::Won1);
    EXPECT_EQ(r.winner(), 1);
}

// Every case gets a fresh referee and a single wrong message, so the decision can come from that
// message only.
TEST(Referee, ABrokenOrderLosesOnceBegunAndEndsWithoutResultBefore) {
    struct Case {
        const char* what;
        bool begun;  // play the invitation and readies first
        int side;
        host::wire::Message message;
        D expected;
    };
    // The cases without begin() end in NoResult whoever was at fault. In the begun ones the side
    // that sent the message loses: a second invitation from side 0 gives Won1, a second ready from
    // side 1 gives Won0.
    const Case cases[] = {
        {"the invited side invites", false, 1, msg(Type::Invite), D::NoResult},
        {"an answer before the invitation", false, 1, msg(Type::Accept), D::NoResult},
        {"the inviter answers itself", false, 0, msg(Type::Accept), D::NoResult},
        {"a snapshot before the match", false, 0, msg(Type::Snapshot), D::NoResult},
        {"ready before the match", false, 1, msg(Type::Ready), D::NoResult},
        {"a second invitation", true, 0, msg(Type::Invite), D::Won1},
        {"ready twice", true, 1, msg(Type::Ready), D::Won0},
        {"round 2 first", true, 0, msg(Type::Rounds, 2), D::Won1},
        {"round 3 straight away", true, 1, msg(Type::Rounds, 3), D::Won0},
        {"all cleared without the rounds", true, 0, msg(Type::AllCleared), D::Won1},
        {"leaving", true, 1, msg(Type::Leave), D::Won0},
    };
    for (const Case& c : cases) {
        Referee r;
        if (c.begun) begin(r);
        // False keeps the offending message from being passed on to the opponent.
        EXPECT_FALSE(r.onMessage(c.side, c.message)) << c.what;
        EXPECT_EQ(r.decision(), c.expected) << c.what;
    }
}

// Side 1 has not said it is ready, so side 0's round 1 comes too early. The result is Won1 and not
// NoResult, because a fault already costs the match once the invitation has been accepted, before
// both are ready.
TEST(Referee, RoundsBeforeBothReadyBreakTheOrder) {
    Referee r;
    ASSERT_TRUE(r.onMessage(0, msg(Type::Invite)));
    ASSERT_TRUE(r.onMessage(1, msg(Type::Accept)));
    ASSERT_TRUE(r.onMessage(0, msg(Type::Ready)));
    EXPECT_FALSE(r.onMessage(0, msg(Type::Rounds, 1)));
    EXPECT_EQ(r.decision(), D::Won1);
}

TEST(Referee, GoneOrSilentLosesOnlyAfterTheAnswer) {
    // Here the invitation is still unanswered, so losing side 1 gives nobody a win.
    Referee before;
    before.onMessage(0, msg(Type::Invite));
    before.onGone(1, true);
    EXPECT_EQ(before.decision(), D::NoResult);
    Referee after;
    begin(after);
    // The same call after the answer makes side 0 lose; with true as its second argument the
    // reason recorded is Silent.
    after.onGone(0, true);
    EXPECT_EQ(after.decision(), D::Won1);
    EXPECT_EQ(after.reason(), Referee::Reason::Silent);
    // Pings and rematch requests are no fault and go nowhere.
    Referee quiet;
    begin(quiet);
    // False alone does not mean the match is over: a ping is not passed on either, yet decided()
    // stays false.
    EXPECT_FALSE(quiet.onMessage(0, msg(Type::Ping)));
    EXPECT_FALSE(quiet.onMessage(1, msg(Type::Rematch)));
    EXPECT_FALSE(quiet.decided());
}

namespace svc = host::service;

TEST(ServiceWire, EveryMessageRoundTripsAndNearMissesDoNotDecode) {
    std::vector<svc::Message> all;
    svc::Message m;
    m.type = svc::Type::Hello;
    m.hello = {svc::Pairing::Quick, 7, ""};
    all.push_back(m);
    // The version -1 checks that a negative number survives the trip, and the join supplies the
    // code that this pairing requires.
    m.hello = {svc::Pairing::JoinRoom, -1, "ABCD2345"};
    all.push_back(m);
    // Starting from a blank message matters for the comparison below: decode fills in what the
    // bytes carry, so a hello left over from the previous message could make equal messages look
    // different.
    m = {};
    m.type = svc::Type::RoomCode;
    m.room = "ZZZZ9999";
    all.push_back(m);
    m = {};
    m.type = svc::Type::Paired;
    m.role = svc::Role::Invited;
    all.push_back(m);
    m = {};
    m.type = svc::Type::Verdict;
    m.outcome = svc::Outcome::NoResult;
    all.push_back(m);
    for (const svc::Message& one : all) {
        std::vector<std::uint8_t> bytes = svc::encode(one);
        // Also guards the size() - 1 below, which would wrap around on an empty vector.
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(svc::decode(bytes.data(), bytes.size()), one);
        // One byte short, one byte more, another protocol version: never.
        EXPECT_FALSE(svc::decode(bytes.data(), bytes.size() - 1));
        std::vector<std::uint8_t> longer = bytes;
        longer.push_back(0);
        EXPECT_FALSE(svc::decode(longer.data(), longer.size()));
        std::vector<std::uint8_t> other = bytes;
        // Byte 1 is the protocol version. Flipping one bit turns 1 into 65 and leaves the length
        // and the other bytes right, so the version alone must cause the refusal.
        other[1] ^= 0x40;
        EXPECT_FALSE(svc::decode(other.data(), other.size()));
    }
    // Fields out of range, rooms with look-alike characters or a room on a quick match.
    const std::vector<std::vector<std::uint8_t>> bad = {
        {24, 1, 0},                                                         // verdict 0
        {24, 1, 4},                                                         // verdict 4
        {23, 1, 3},                                                         // role 3
        {25, 1, 9},                                                         // refusal 9
        {20, 1, 4, 0, 0, 0, 0, 0},                                          // pairing 4
        {20, 1, 3, 0, 0, 0, 0, 0},                                          // a join without a code
        {20, 1, 1, 0, 0, 0, 0, 8, 'A', 'B', 'C', 'D', '2', '3', '4', '5'},  // quick with a code
        {22, 1, 'A', 'B', 'C', 'D', 'O', '0', '1', 'I'},
        {22, 1, 'a', 'b', 'c', 'd', '2', '3', '4', '5'},
    };
    // The first byte of a row is its message type and the second the version. The type is printed
    // as an int because a uint8_t would come out as a character.
    for (const auto& b : bad) EXPECT_FALSE(svc::decode(b.data(), b.size())) << int(b[0]);
}

// 400 codes of 8 characters make 3200 draws, enough for every character of the alphabet to turn up
// and for a repeated code to be very unlikely.
TEST(ServiceWire, RoomCodesAreDrawnFromTheWholeAlphabetAndTypedCodesAreTidied) {
    std::set<char> seen;
    std::set<std::string> codes;
    for (int i = 0; i < 400; ++i) {
        std::string code = svc::newRoomCode();
        ASSERT_TRUE(svc::isValidRoomCode(code)) << code;
        codes.insert(code);
        seen.insert(code.begin(), code.end());
    }
    EXPECT_EQ(codes.size(), 400u);
    EXPECT_EQ(seen.size(), svc::kRoomAlphabet.size());
    // Typed codes may be in lower case and split by dashes or blanks; these go before the length
    // is judged, so nine typed characters with one dash still make eight.
    EXPECT_EQ(svc::normalRoomCode("abcd-2345"), "ABCD2345");
    EXPECT_EQ(svc::normalRoomCode(" ab cd 23 45 "), "ABCD2345");
    // Three near misses: seven characters, nine, which are not cut down to eight, and eight with a
    // 0, which is not in the alphabet.
    EXPECT_EQ(svc::normalRoomCode("ABCD234"), "");
    EXPECT_EQ(svc::normalRoomCode("ABCD23450"), "");
    EXPECT_EQ(svc::normalRoomCode("ABCD2340"), "");
}

}  // namespace

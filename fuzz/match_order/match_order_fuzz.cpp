// libFuzzer target for the order of a match. Two ways, by the first byte: any run of
// messages from either side into one MatchOrder (rounds only ever grow one by one, a result
// only after the last round, one winner); or two honest sessions joined by a loopback-fast
// link while the input freezes, wakes and kills them and lets time pass, with the property
// that at most one side ever wins.
// Built by fuzz/CMakeLists.txt: libFuzzer with clang and -DTC_FUZZ=ON, a seeded replay otherwise.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

#include "fuzz/common/FuzzSupport.h"
#include "game/bridge/MessageCodes.h"
#include "host/desktop/MatchOrder.h"
#include "host/desktop/MatchSession.h"

using host::MatchOrder;
using host::MatchSession;
using host::wire::Message;
using host::wire::Type;
using tcfuzz::check;

namespace {

void orderOnly(const std::uint8_t* data, std::size_t size) {
    MatchOrder order;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        MatchOrder::Side from = data[i] & 1 ? MatchOrder::Side::Second : MatchOrder::Side::First;
        Message m;
        m.type = static_cast<Type>(1 + (data[i] >> 1) % 9);
        m.rounds = data[i + 1] % 5;
        int before = order.rounds(from);
        MatchOrder::Phase phaseBefore = order.phase();
        auto winnerBefore = order.winner();
        MatchOrder::Verdict v = order.next(from, m);
        if (v != MatchOrder::Verdict::Take) {
            check(order.rounds(from) == before, "a message not taken changes no rounds");
            check(order.phase() == phaseBefore, "a message not taken changes no phase");
        }
        if (m.type == Type::Rounds && v == MatchOrder::Verdict::Take)
            check(order.rounds(from) == before + 1, "rounds grow one by one");
        if (order.phase() == MatchOrder::Phase::Over && !winnerBefore) {
            check(order.winner().has_value(), "a decided match has a winner");
            check(order.rounds(*order.winner()) == 3, "the winner cleared every round");
        }
        if (winnerBefore && order.phase() == MatchOrder::Phase::Over)
            check(order.winner() == winnerBefore, "one winner per match");
    }
}

// One side: its session and a scripted, honest game on top.
struct Side {
    std::unique_ptr<MatchSession> session;
    std::deque<std::pair<double, Message>> inbox;  // arrival time, message
    double frozenUntil = 0;
    bool dead = false;
    bool won = false, lost = false;
    // The game: when its match began and the race started, its rounds so far.
    double matchAt = -1, raceAt = -1;
    int rounds = 0;
    double nextSnapshot = 0;
    bool finisher = false;  // only this side ever clears all its rounds (see below)
};

constexpr double kStep = 0.01;
constexpr double kLinkDelay = 0.02;

void twoSessions(const std::uint8_t* data, std::size_t size) {
    std::array<Side, 2> sides;
    double now = 0;
    for (int k = 0; k < 2; ++k) {
        Side& self = sides[k];
        Side& other = sides[1 - k];
        MatchSession::Core core;
        core.receive = [&self](int code) {
            if (code == tc::msg::in::kMatchWon) self.won = true;
            if (code == tc::msg::in::kMatchLost) self.lost = true;
            if (code == tc::msg::in::kReadyForStart) self.raceAt = 0;  // set below
        };
        core.receiveDataII = [](int, int) {};
        core.receiveChar = [](int, const char*) {};
        core.receiveBytes = [](const unsigned char*, std::size_t) {};
        core.gameStart = [&self] { self.matchAt = 0; };
        core.ownCard = [] { return host::wire::PlayerCard{"P", "KR", 0, 0}; };
        auto send = [&other, &now](const Message& m) {
            other.inbox.push_back({now + kLinkDelay, m});
        };
        self.session = std::make_unique<MatchSession>(
            k == 0 ? MatchSession::Role::Listening : MatchSession::Role::Connecting, core, send);
    }
    // Two sides that both clear their last round within the same moment both see a win on
    // their own screen before either hears of the other's; that race is the game's, not the
    // link's, so only one side is let finish here.
    sides[size > 1 && data[1] & 1].finisher = true;
    auto alive = [&](Side& s) { return !s.dead && now >= s.frozenUntil; };
    auto step = [&] {
        now += kStep;
        for (Side& s : sides) {
            if (!alive(s)) continue;
            while (!s.inbox.empty() && s.inbox.front().first <= now) {
                Message m = s.inbox.front().second;
                s.inbox.pop_front();
                s.session->fromPeer(m, now);
            }
            s.session->tick(now);
            // The game's own pace: ready 4.5 s into the match, a snapshot every 0.5 s, a round
            // every 2 s of the race, the last one ending it.
            if (s.matchAt == 0) s.matchAt = now;
            if (s.raceAt == 0) s.raceAt = now;
            if (s.matchAt > 0 && s.raceAt < 0 && now - s.matchAt >= 4.5 &&
                now - s.matchAt < 4.5 + kStep)
                s.session->fromGame(tc::msg::out::kReady);
            if (s.matchAt > 0 && now >= s.nextSnapshot) {
                s.nextSnapshot = now + 0.5;
                s.session->fromGameSnapshot({1, 2, 3, 4});
            }
            if (s.raceAt > 0 && !s.won && !s.lost && s.rounds < 3 &&
                now - s.raceAt >= 2.0 * (s.rounds + 1)) {
                if (s.rounds == 2 && !s.finisher) continue;
                s.session->fromGameRounds(++s.rounds);
                if (s.rounds == 3) {
                    s.won = true;  // the game decides its own last round
                    s.session->fromGame(tc::msg::out::kAllRoundsCleared);
                }
            }
        }
    };
    // The invitation and its answer.
    sides[1].session->peerConnected(0);
    sides[0].session->peerConnected(0);
    sides[0].session->gameCanAsk();
    for (int i = 0; i < 10; ++i) step();
    sides[0].session->fromGame(tc::msg::out::kAcceptInvitation);

    for (std::size_t i = 2; i < size; ++i) {
        std::uint8_t b = data[i];
        Side& s = sides[b & 1];
        switch ((b >> 1) % 4) {
            case 0:
            case 1:
                for (int n = 0; n < 1 + (b >> 3); ++n) step();
                break;
            case 2:
                if (alive(s)) s.frozenUntil = now + 0.1 * (b >> 3);
                break;
            case 3:
                if (b >> 6 == 3) s.dead = true;
                break;
        }
        check(!(sides[0].won && sides[1].won), "two winners of one match");
    }
    for (int n = 0; n < 2000; ++n) step();
    check(!(sides[0].won && sides[1].won), "two winners of one match");
    for (const Side& s : sides) check(!(s.won && s.lost), "a side both won and lost");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    if (data[0] & 1)
        twoSessions(data, size);
    else
        orderOnly(data + 1, size - 1);
    return 0;
}

/*
 * Turns the game's codes, the other side's messages and the passing time into the steps of one
 * pairing. Game codes and peer messages are put to the same `order_`, as `kOwn` and `kPeer`, so
 * each side keeps its own account of the whole match; what is taken is then passed on to the game
 * or over the link. Time comes in only as arguments, and `now_` holds the latest one for `send`
 * and the stall check. There is no locking here, so calls must come one at a time, as they do from
 * the thread of MatchLink. `PeerGone` and `Left` are final: another opponent needs a new session.
 */
#include "host/desktop/MatchSession.h"

#include <utility>

#include "game/bridge/MessageCodes.h"

namespace host {

namespace out = tc::msg::out;
namespace in = tc::msg::in;
using wire::Type;
using Verdict = MatchOrder::Verdict;

// This side and the other, as the order sees them.
constexpr MatchOrder::Side kOwn = MatchOrder::Side::First;
constexpr MatchOrder::Side kPeer = MatchOrder::Side::Second;

MatchSession::MatchSession(Role role, Core core, SendToPeer send)
    : role_(role), core_(std::move(core)), send_(std::move(send)) {}

bool MatchSession::wantsPeer() const {
    return state_ != State::NoPeer && state_ != State::PeerGone && state_ != State::Left;
}

// Stamps with `now_` rather than a fresh clock, so a message sent between ticks counts as slightly
// older and the next ping can only come sooner.
void MatchSession::send(wire::Message message) {
    lastSent_ = now_;
    if (send_) send_(message);
}

void MatchSession::deliverPeerCard() {
    // The opponent's data first, then the start: the versus screen reads it once, when built.
    core_.receiveChar(in::kEnemyName, peerCard_.name.c_str());
    core_.receiveChar(in::kEnemyCountry, peerCard_.country.c_str());
    core_.receiveDataII(in::kEnemyWinCount, peerCard_.wins);
    core_.receiveDataII(in::kEnemyLoseCount, peerCard_.losses);
}

void MatchSession::startMatch() {
    state_ = State::Playing;
    lastRoundsCrossed_ = false;
    core_.gameStart();
}

// Runs after either side's Ready is taken. The first leaves the order in Versus and does nothing
// here; the second moves it to Racing, so the game gets its start signal once per match.
void MatchSession::maybeReady() {
    // The match begins for both once both versus screens have said they are ready.
    if (order_.phase() == MatchOrder::Phase::Racing) core_.receive(in::kReadyForStart);
}

// Called both when the invitation arrives and when the game becomes able to ask; whichever comes
// second shows it. The flag keeps a repeated `gameCanAsk` from showing it again.
void MatchSession::maybeShowInvitation() {
    if (state_ != State::Invited || !canAsk_ || invitationShown_) return;
    invitationShown_ = true;
    core_.receiveChar(in::kInvitation, peerCard_.name.c_str());
}

void MatchSession::gameCanAsk() {
    canAsk_ = true;
    maybeShowInvitation();
}

void MatchSession::fromGame(int code) {
    switch (code) {
        case out::kAcceptInvitation: {
            if (state_ != State::Invited) return;
            wire::Message accept;
            accept.type = Type::Accept;
            accept.player =
                core_.ownCard ? core_.ownCard() : wire::PlayerCard{"Player", "none", 0, 0};
            if (order_.next(kOwn, accept) != Verdict::Take) return;
            // Must go out before the game starts: a Ready that reached the other side ahead of
            // this Accept would be refused there as out of order.
            send(accept);
            deliverPeerCard();
            startMatch();
            break;
        }
        case out::kReady:
            if (state_ != State::Playing ||
                order_.next(kOwn, {Type::Ready, {}, {}, 0}) != Verdict::Take)
                return;
            send({Type::Ready, {}, {}, 0});
            maybeReady();
            break;
        case out::kAllRoundsCleared:
            if (state_ != State::Playing) return;
            if (order_.next(kOwn, {Type::AllCleared, {}, {}, 0}) == Verdict::Take)
                send({Type::AllCleared, {}, {}, 0});
            state_ = State::Over;
            break;
        case out::kRematch:
            if (state_ != State::Over ||
                order_.next(kOwn, {Type::Rematch, {}, {}, 0}) != Verdict::Take)
                return;
            send({Type::Rematch, {}, {}, 0});
            // The order is back in a match only once both sides have asked. If this side asks
            // first, it stays in `Over` and `fromPeer` starts the rematch.
            if (order_.inMatch()) startMatch();
            break;
        case out::kLeaveMatch:
            if (!wantsPeer()) return;
            order_.next(kOwn, {Type::Leave, {}, {}, 0});
            send({Type::Leave, {}, {}, 0});
            state_ = State::Left;
            break;
        default:
            break;
    }
}

void MatchSession::fromGameRounds(int rounds) {
    if (state_ != State::Playing || rounds < 1 || rounds > wire::kMaxRounds) return;
    wire::Message m{Type::Rounds, {}, {}, rounds};
    // The order takes only the next round: after round 3 it lets 4 through, while 3 or 5 is
    // dropped unsent. Unlike a refusal of the peer's message, this does not end the match.
    if (order_.next(kOwn, m) == Verdict::Take) send(m);
}

void MatchSession::fromGameSnapshot(const std::array<std::uint8_t, 4>& bytes) {
    if (state_ != State::Playing) return;
    wire::Message m{Type::Snapshot, {}, bytes, 0};
    if (order_.next(kOwn, m) == Verdict::Take) send(m);
}

void MatchSession::peerConnected(double now) {
    if (state_ != State::NoPeer) return;
    // All three times start from the connection. With `lastHeard_` left at 0, a peer connecting at
    // 30 s would count as silent for 30 s on the next tick.
    now_ = lastHeard_ = connectedAt_ = now;
    state_ = State::Connected;
    if (role_ == Role::Connecting) {
        wire::Message invite;
        invite.type = Type::Invite;
        invite.player = core_.ownCard ? core_.ownCard() : wire::PlayerCard{"Player", "none", 0, 0};
        // Recorded in this side's order too, since the peer's Accept fits only if an invitation is
        // pending.
        order_.next(kOwn, invite);
        send(invite);
    }
}

bool MatchSession::noticeStall(double now) {
    // Must be measured before the caller moves `now_` forward. The limit is 2.0 - 2 * 0.25 = 1.5
    // s, so a pause of 1.6 s gives the match up and one of exactly 1.5 s does not.
    double paused = now - now_;
    bool pairing = state_ == State::Connected || state_ == State::Invited;
    if (paused <= kStallLimit || !(pairing || state_ == State::Playing)) return false;
    // The other side heard nothing from this one meanwhile and may have taken the match
    // already (or, still pairing, have started it and then given this side up): give it up
    // here and tell the other side, so that only one of the two wins.
    ending_ = Ending::OwnStall;
    now_ = now;
    if (state_ == State::Playing) core_.receive(in::kMatchLost);
    order_.end();
    send({Type::Leave, {}, {}, 0});
    state_ = State::Left;
    return true;
}

void MatchSession::fromPeer(const wire::Message& message, double now) {
    // The stall check comes first, because a message that waited out the pause would otherwise
    // refresh `now_` and hide it.
    if (!wantsPeer() || noticeStall(now)) return;
    // Any message counts as a sign of life, even one the order then ignores or refuses.
    now_ = lastHeard_ = now;
    switch (order_.next(kPeer, message)) {
        case Verdict::Take:
            break;
        case Verdict::Ignore:
            if (message.type == Type::AllCleared && state_ == State::Over &&
                order_.winner() == kOwn)
                lastRoundsCrossed_ = true;
            return;
        case Verdict::Refuse:
            endWithPeer(Ending::PeerBrokeOrder);
            return;
    }
    switch (message.type) {
        case Type::Invite:
            if (role_ != Role::Listening) return endWithPeer(Ending::PeerBrokeOrder);
            peerCard_ = message.player;
            state_ = State::Invited;
            maybeShowInvitation();
            break;
        // Needs no role check: the order takes an Accept only when this side was the one that
        // invited.
        case Type::Accept:
            peerCard_ = message.player;
            deliverPeerCard();
            startMatch();
            break;
        case Type::Ready:
            maybeReady();
            break;
        case Type::Snapshot:
            core_.receiveBytes(message.snapshot.data(), message.snapshot.size());
            break;
        case Type::Rounds:
            core_.receiveDataII(in::kEnemyRounds, message.rounds);
            break;
        case Type::AllCleared:
            core_.receive(in::kMatchLost);
            state_ = State::Over;
            break;
        case Type::Rematch:
            if (order_.inMatch()) startMatch();
            break;
        case Type::Leave:
            endWithPeer(Ending::PeerLeft);
            break;
        case Type::Ping:
            break;
    }
}

void MatchSession::endWithPeer(Ending why) {
    // Keeps the first reason: when the link closes after a refused message, `peerGone` ends here
    // and `ending_` stays `PeerBrokeOrder`.
    if (!wantsPeer()) return;
    // A match still being played is won by the one who stayed (and kept to the order).
    if (state_ == State::Playing && !refereed_) core_.receive(in::kMatchWon);
    ending_ = why;
    order_.end();
    state_ = State::PeerGone;
}

void MatchSession::peerGone() {
    endWithPeer(Ending::PeerLeft);
}

void MatchSession::tick(double now) {
    if (!wantsPeer()) {
        now_ = now;
        return;
    }
    // Comes before the silence check: after a pause of 3 s both limits are passed, and testing
    // silence first would claim a win the other side may also have counted.
    if (noticeStall(now)) return;
    now_ = now;
    if (now - lastHeard_ > kSilenceLimit) return endWithPeer(Ending::PeerSilent);
    // The waiting side has one slot: a peer that only connects must not hold it.
    if (role_ == Role::Listening && state_ == State::Connected && now - connectedAt_ > kInviteWait)
        return endWithPeer(Ending::NoInvitation);
    // Any message sent puts the ping off, so pings fill only the quiet stretches.
    if (now - lastSent_ >= kPingInterval) send({Type::Ping, {}, {}, 0});
}

}  // namespace host

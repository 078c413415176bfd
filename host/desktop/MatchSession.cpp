#include "host/desktop/MatchSession.h"

#include <utility>

#include "game/bridge/MessageCodes.h"

namespace host {

namespace out = tc::msg::out;
namespace in = tc::msg::in;
using wire::Type;

MatchSession::MatchSession(Role role, Core core, SendToPeer send)
    : role_(role), core_(std::move(core)), send_(std::move(send)) {}

bool MatchSession::wantsPeer() const {
    return state_ != State::NoPeer && state_ != State::PeerGone && state_ != State::Left;
}

void MatchSession::send(wire::Message message) {
    lastSent_ = now_;
    if (send_) send_(message);
}

void MatchSession::sendCard(Type type) {
    wire::Message m;
    m.type = type;
    m.player = core_.ownCard ? core_.ownCard() : wire::PlayerCard{"Player", "none", 0, 0};
    send(std::move(m));
}

void MatchSession::deliverPeerCard() {
    // The opponent's data first, then the start: the versus screen reads it once, when built.
    core_.receiveChar(in::kEnemyName, peerCard_.name.c_str());
    core_.receiveChar(in::kEnemyCountry, peerCard_.country.c_str());
    core_.receiveDataII(in::kEnemyWinCount, peerCard_.wins);
    core_.receiveDataII(in::kEnemyLoseCount, peerCard_.losses);
}

void MatchSession::startMatch() {
    ownReady_ = peerReady_ = false;
    ownRematch_ = peerRematch_ = false;
    state_ = State::Playing;
    core_.gameStart();
}

void MatchSession::maybeReady() {
    // The match begins for both once both versus screens have said they are ready.
    if (ownReady_ && peerReady_) core_.receive(in::kReadyForStart);
}

void MatchSession::maybeRematch() {
    if (ownRematch_ && peerRematch_) startMatch();
}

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
        case out::kAcceptInvitation:
            if (state_ != State::Invited) return;
            sendCard(Type::Accept);
            deliverPeerCard();
            startMatch();
            break;
        case out::kReady:
            if (state_ != State::Playing || ownReady_) return;
            ownReady_ = true;
            send({Type::Ready, {}, {}, 0});
            maybeReady();
            break;
        case out::kAllRoundsCleared:
            if (state_ != State::Playing) return;
            send({Type::AllCleared, {}, {}, 0});
            state_ = State::Over;
            break;
        case out::kRematch:
            if (state_ != State::Over || ownRematch_) return;
            ownRematch_ = true;
            send({Type::Rematch, {}, {}, 0});
            maybeRematch();
            break;
        case out::kLeaveMatch:
            if (!wantsPeer()) return;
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
    send(m);
}

void MatchSession::fromGameSnapshot(const std::array<std::uint8_t, 4>& bytes) {
    if (state_ != State::Playing) return;
    send({Type::Snapshot, {}, bytes, 0});
}

void MatchSession::peerConnected(double now) {
    if (state_ != State::NoPeer) return;
    now_ = lastHeard_ = now;
    state_ = State::Connected;
    if (role_ == Role::Connecting) sendCard(Type::Invite);
}

void MatchSession::fromPeer(const wire::Message& message, double now) {
    if (!wantsPeer()) return;
    now_ = lastHeard_ = now;
    switch (message.type) {
        case Type::Invite:
            if (role_ != Role::Listening || state_ != State::Connected) return;
            peerCard_ = message.player;
            state_ = State::Invited;
            maybeShowInvitation();
            break;
        case Type::Accept:
            if (role_ != Role::Connecting || state_ != State::Connected) return;
            peerCard_ = message.player;
            deliverPeerCard();
            startMatch();
            break;
        case Type::Ready:
            if (state_ != State::Playing || peerReady_) return;
            peerReady_ = true;
            maybeReady();
            break;
        case Type::Snapshot:
            if (state_ == State::Playing)
                core_.receiveBytes(message.snapshot.data(), message.snapshot.size());
            break;
        case Type::Rounds:
            if (state_ == State::Playing) core_.receiveDataII(in::kEnemyRounds, message.rounds);
            break;
        case Type::AllCleared:
            if (state_ != State::Playing) return;
            core_.receive(in::kMatchLost);
            state_ = State::Over;
            break;
        case Type::Rematch:
            if (state_ != State::Over || peerRematch_) return;
            peerRematch_ = true;
            maybeRematch();
            break;
        case Type::Leave:
            peerGone();
            break;
        case Type::Ping:
            break;
    }
}

void MatchSession::peerGone() {
    if (!wantsPeer()) return;
    // A match still being played is won by the one who stayed.
    if (state_ == State::Playing && !refereed_) core_.receive(in::kMatchWon);
    state_ = State::PeerGone;
}

void MatchSession::tick(double now) {
    now_ = now;
    if (!wantsPeer()) return;
    if (now - lastHeard_ > kSilenceLimit) {
        peerGone();
        return;
    }
    if (now - lastSent_ >= kPingInterval) send({Type::Ping, {}, {}, 0});
}

}  // namespace host

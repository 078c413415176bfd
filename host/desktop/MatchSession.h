// The games service's part in a desktop match, as plain logic: the invitation, the exchange
// of the players' cards, the start, the ready handshake, the relay of snapshots, rounds,
// the last round and leaving, the rematch, and the end in the remaining player's favour
// when the other side leaves, closes, falls silent or breaks the order of the match
// (MatchOrder), and a loss when this side's own loop stood still so long that the other side
// may already have counted it gone. It talks to the game through `Core`
// and to the other side through `SendToPeer`; MatchLink runs it over ENet on its thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "host/desktop/MatchOrder.h"
#include "host/desktop/MatchWire.h"

namespace host {

class MatchSession {
public:
    // The game's entry points, as the session calls them (tests give their own).
    struct Core {
        std::function<void(int code)> receive;
        std::function<void(int code, int value)> receiveDataII;
        std::function<void(int code, const char* text)> receiveChar;
        std::function<void(const unsigned char* bytes, std::size_t length)> receiveBytes;
        std::function<void()> gameStart;
        // The player's card as it stands now (the record changes between matches).
        std::function<wire::PlayerCard()> ownCard;
    };
    using SendToPeer = std::function<void(const wire::Message&)>;

    enum class Role { Listening, Connecting };
    enum class State {
        NoPeer,     // waiting for the other side to connect
        Connected,  // connected: the inviter waits for a yes, the invited for the invitation
        Invited,    // the invitation is shown to this player
        Playing,    // the match (versus screen and rounds) is on
        Over,       // decided; a rematch may follow
        PeerGone,   // the other side has left or is gone
        Left,       // this player left
    };

    // Why the other side is no longer listened to.
    enum class Ending {
        None,
        PeerLeft,        // it left, closed or its link ended
        PeerSilent,      // nothing came for the silence limit
        PeerBrokeOrder,  // it sent what cannot follow what came before
        NoInvitation,    // it connected but did not invite in time
        OwnStall,        // this side's own loop stood still past the stall limit
    };

    // Silence after which the other side counts as gone.
    static constexpr double kSilenceLimit = 2.0;
    // How often this side says it is still here.
    static constexpr double kPingInterval = 0.25;
    // A pause of this side's own loop after which it gives the match up: the other side
    // counts silence from this side's last packet, which may be a ping interval older than
    // the pause, so a pause short of the silence limit by that much may already have cost
    // the match there. Past it, this side has lost the link itself and says so (Leave).
    static constexpr double kStallLimit = kSilenceLimit - 2 * kPingInterval;
    // How long a connected side has to invite before the waiting side frees its slot.
    static constexpr double kInviteWait = 5.0;

    MatchSession(Role role, Core core, SendToPeer send);

    // The game is on a screen that can ask the player (its main menu has shown): an
    // invitation that came earlier, while the logo screen was still up, is shown now
    // instead of being lost when that screen moves on.
    void gameCanAsk();

    // The game's codes (3, 4, 7, 19, 22), rounds (9) and snapshots (6).
    void fromGame(int code);
    void fromGameRounds(int rounds);
    void fromGameSnapshot(const std::array<std::uint8_t, 4>& bytes);

    // The network, with the time in seconds.
    void peerConnected(double now);
    void fromPeer(const wire::Message& message, double now);
    void peerGone();
    // Pings the other side and notices its silence.
    void tick(double now);

    State state() const { return state_; }
    // Through the match service the service referees: the other side going away or falling
    // silent wins nothing here, the service's verdict decides.
    void setRefereed(bool refereed) { refereed_ = refereed; }
    Ending ending() const { return ending_; }
    // Both sides cleared their last round before either heard of the other's: each game has
    // counted its own win, and nothing on a direct link can take one of them back.
    bool lastRoundsCrossed() const { return lastRoundsCrossed_; }
    // Whether the other side may still be sent to (false after it left or this side did).
    bool wantsPeer() const;

private:
    void startMatch();
    void endWithPeer(Ending why);
    bool noticeStall(double now);
    void deliverPeerCard();
    void maybeReady();
    void maybeShowInvitation();
    void send(wire::Message message);

    Role role_;
    Core core_;
    SendToPeer send_;
    State state_ = State::NoPeer;
    wire::PlayerCard peerCard_;
    MatchOrder order_;
    Ending ending_ = Ending::None;
    bool canAsk_ = false, invitationShown_ = false;
    bool refereed_ = false;
    bool lastRoundsCrossed_ = false;
    double lastHeard_ = 0, lastSent_ = 0, now_ = 0, connectedAt_ = 0;
};

}  // namespace host

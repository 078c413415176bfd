// The match through the match service: connects out to the service (no port to open at
// home), asks for a quick match or a room, and once paired runs the same MatchSession as a
// direct match, with the service between the two sides. The service's verdict is what the
// game is told, also after its own last round, which waits for it (the game asks, see
// DesktopHost::decidesMatches) without holding up any frame; a lost service ends the match
// with no result.
//
// What is said to the service and what its answers mean is one implementation
// (ServiceLink.cpp); the connection itself is the transport's: ENet on a thread of its own on
// the desktop (ServiceLinkEnet.cpp), the game's messages handed over from the engine's
// thread; a WebSocket in the browser (host/web/ServiceLinkWeb.cpp), where the page's one
// thread runs it from the frame loop.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/desktop/MatchSession.h"
#include "host/desktop/ServiceWire.h"

namespace host {

class ServiceLink {
public:
    struct Options {
        std::string host = "127.0.0.1";
        std::uint16_t port = 0;
        service::Pairing pairing = service::Pairing::Quick;
        std::string room;  // JoinRoom: the code
        std::string name = "Player";
        std::int32_t networkVersion = 0;
    };
    enum class Status {
        Connecting,   // reaching the service
        Unreachable,  // the service does not answer (tried again every few seconds)
        Waiting,      // in the quick-match queue
        RoomOpen,     // the room is open: its code is to be passed on
        Paired,       // an opponent is found: the invitation, then the match
        Over,         // the service's verdict came
        NoResult,     // the match ended without a result (the service or a side went away)
        Lost,         // the service went away
        Refused,      // the service closed the connection (see statusText)
        Cancelled,    // the player gave up waiting
    };

    // `core` defaults to the game's entry points with the player's record from the game.
    explicit ServiceLink(Options options, MatchSession::Core core = {});
    ~ServiceLink();
    ServiceLink(const ServiceLink&) = delete;
    ServiceLink& operator=(const ServiceLink&) = delete;

    bool start(std::string& error);
    void stop();
    // Gives up waiting (in the queue or the room); a running match is left as by the game.
    void cancel();
    // Ends the thread without a word to the service, as a killed process would (tests).
    void vanish();

    Status status() const { return status_.load(); }
    // A line for the player about the status ("waiting for an opponent", "room code ...").
    std::string statusText() const;
    std::string roomCode() const;
    // The status line for the screen (empty once the match is on), with how many there
    // were so far.
    std::string notice(int* serial = nullptr) const;
    // Whether there is a wait that cancel() gives up (connecting, in the queue, the room open).
    bool mayCancel() const;
    // The link has ended before or without a verdict for the game (refused, cancelled,
    // service lost, no result): there is nothing left to wait for.
    bool gaveUp() const;
    // The verdict, once the service gave it.
    std::optional<service::Outcome> verdict() const;
    // Called on the link's thread each time the status text changes.
    std::function<void(const std::string&)> onStatus;

    // The game's messages, from the engine's thread.
    void gameCanAsk();
    void fromGame(int code);
    void fromGameRounds(int rounds);
    void fromGameSnapshot(const std::array<std::uint8_t, 4>& bytes);

    // How long the game's last round waits for the verdict before the game's own word stands
    // (a service that is there but slow to answer).
    static constexpr double kVerdictWait = 2.0;
    // Silence after which the service counts as gone.
    static constexpr double kServiceSilence = 2.5;

private:
    struct Net;
    void run();
    void post(std::function<void(MatchSession&)> work);
    void setStatus(Status status, std::string text);
    void takeVerdict(service::Outcome outcome);

    // The service's side of the conversation, called by the transport on the link's thread
    // with the time in seconds: the connection opened (the hello goes out), a packet came,
    // the connection closed (the transport has let go of it), and once per turn of the
    // transport's loop after what came in (the player's cancel, the game's messages, the
    // service's silence, the session's pings).
    void serviceOpened(double now);
    void serviceReceived(const std::uint8_t* data, std::size_t size, double now);
    void serviceClosed();
    void serviceTurn(double now);
    void serviceGone(Status status, const std::string& text);
    // The game's last round waits for the verdict: once it has come (takeVerdict told the
    // game), the game's own word stands after kVerdictWait, and nothing is handed over when
    // the match ended without one.
    void answerWaitingGame(double now);
    // Whether a new connection may be tried (none is open, nothing is under way or over).
    bool mayReconnect() const { return !finished_ && !session_; }
    std::string unreachableText() const;
    // What start() checks before any transport is set up.
    bool optionsValid(std::string& error) const;
    // The transport's part: one packet out, a polite close and a close without a word.
    void transmit(const std::vector<std::uint8_t>& bytes);
    void hangUp();
    void drop();
    static double secondsNow();

    Options options_;
    MatchSession::Core core_;
    std::unique_ptr<Net> net_;
    std::thread thread_;
    std::atomic<bool> stopping_{false}, vanishing_{false}, cancelling_{false};
    std::atomic<Status> status_{Status::Connecting};
    mutable std::mutex mutex_;  // text, room code, verdict, queue
    std::string statusText_, room_;
    int serial_ = 0;
    std::optional<service::Outcome> verdict_;
    std::vector<std::function<void(MatchSession&)>> queue_;
    std::atomic<bool> canAsk_{false};
    std::atomic<bool> gameWaits_{false};  // the game's last round waits for the verdict
    // The link's thread only.
    std::unique_ptr<MatchSession> session_;
    bool connected_ = false, finished_ = false;
    double lastHeard_ = 0, lastSent_ = 0;
    double waitingSince_ = -1;  // when the link first saw the game waiting
};

}  // namespace host

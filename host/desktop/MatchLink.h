// The desktop match over the network: one ENet host that either waits on a port for one
// opponent or connects to one, a thread of its own that services it, and a MatchSession
// fed with what arrives (decoded and checked first) and with the game's messages, which
// are handed over from the engine's thread. Only the one connected peer is listened to.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/desktop/MatchSession.h"

namespace host {

class MatchLink {
public:
    struct Options {
        bool listen = false;
        std::string host = "127.0.0.1";  // where to connect (Connecting)
        std::uint16_t port = 0;          // where to listen (0: any free port) or connect
        std::string name = "Player";     // shown to the other side
    };

    // `core` defaults to the game's entry points with the player's record from the game.
    explicit MatchLink(Options options, MatchSession::Core core = {});
    ~MatchLink();
    MatchLink(const MatchLink&) = delete;
    MatchLink& operator=(const MatchLink&) = delete;

    // Opens the ENet host (binding the port, or starting the connection) and the thread.
    // False with the reason when the port is taken or the address does not resolve.
    bool start(std::string& error);
    // Leaves as a closed window would: the other side sees the link end.
    void stop();
    // Ends the thread without telling the other side, as a killed process would (tests).
    void vanish();

    // The port listened on (useful after asking for port 0).
    std::uint16_t port() const { return boundPort_; }
    MatchSession::State state() const { return state_.load(); }

    // What the player should be told about the link now ("no player is waiting at
    // HOST:PORT", "that player is in a match"), empty when all is well; each new notice is
    // also printed on stderr once. `serial` counts the notices so far.
    std::string notice(int* serial = nullptr) const;
    // The inviting side stopped trying to get in (after kGiveUpAfter); the notice says why.
    bool gaveUp() const { return gaveUp_.load(); }

    // How long the inviting side waits for an answer before it says nobody is there, and
    // how long it keeps trying before it gives up.
    static constexpr double kNoAnswerNotice = 2.5;
    static constexpr double kGiveUpAfter = 20.0;

    // The game's messages, from any thread.
    void gameCanAsk();
    void fromGame(int code);
    void fromGameRounds(int rounds);
    void fromGameSnapshot(const std::array<std::uint8_t, 4>& bytes);

    // The game's entry points as the session's core, with the given name on the card.
    static MatchSession::Core gameCore(const std::string& name);

private:
    struct Net;
    void run();
    void post(std::function<void(MatchSession&)> work);
    void say(const std::string& text);
    std::string where() const;

    Options options_;
    MatchSession::Core core_;
    std::unique_ptr<Net> net_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> vanishing_{false};
    std::atomic<MatchSession::State> state_{MatchSession::State::NoPeer};
    std::uint16_t boundPort_ = 0;
    std::mutex queueMutex_;
    std::vector<std::function<void(MatchSession&)>> queue_;
    std::atomic<bool> canAsk_{false};  // kept for the sessions of later opponents
    std::atomic<bool> gaveUp_{false};
    mutable std::mutex noticeMutex_;
    std::string notice_;
    int noticeSerial_ = 0;
};

}  // namespace host

#include "host/desktop/MatchLink.h"

#include <enet/enet.h>

#include <chrono>
#include <cstdio>
#include <utility>

namespace host {

namespace {

constexpr std::size_t kChannels = 1;
constexpr int kServiceMillis = 2;
constexpr double kRetryInterval = 1.0;

// ENet keeps process-wide state: initialise it once, for as long as the process runs.
bool enetReady() {
    static bool ready = enet_initialize() == 0;
    return ready;
}

double secondsNow() {
    using Clock = std::chrono::steady_clock;
    static const Clock::time_point start = Clock::now();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

struct MatchLink::Net {
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;  // the one opponent, once connected
    ENetAddress target{};      // whom the inviting side connects to
    ~Net() {
        if (host) enet_host_destroy(host);
    }
};

MatchLink::MatchLink(Options options, MatchSession::Core core)
    : options_(std::move(options)),
      core_(core.receive ? std::move(core) : gameCore(options_.name)),
      net_(std::make_unique<Net>()) {}

MatchLink::~MatchLink() {
    stop();
}

bool MatchLink::start(std::string& error) {
    if (!enetReady()) {
        error = "the network library could not start";
        return false;
    }
    ENetAddress address{};
    if (options_.listen) {
        address.host = ENET_HOST_ANY;
        address.port = options_.port;
        // Two slots: the opponent's, and one to tell a second inviter that this player is
        // busy rather than leave it waiting for an answer that never comes.
        net_->host = enet_host_create(&address, 2, kChannels, 0, 0);
        if (!net_->host) {
            error = "cannot listen on port " + std::to_string(options_.port) + " (is it taken?)";
            return false;
        }
        boundPort_ = net_->host->address.port;
    } else {
        net_->host = enet_host_create(nullptr, 1, kChannels, 0, 0);
        if (!net_->host) {
            error = "cannot open a network socket";
            return false;
        }
        if (enet_address_set_host(&address, options_.host.c_str()) != 0) {
            error = "cannot resolve \"" + options_.host + "\"";
            return false;
        }
        address.port = options_.port;
        net_->target = address;
        net_->peer = enet_host_connect(net_->host, &address, kChannels, 0);
        if (!net_->peer) {
            error = "cannot start connecting to " + options_.host;
            return false;
        }
    }
    thread_ = std::thread([this] { run(); });
    return true;
}

void MatchLink::stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
}

void MatchLink::vanish() {
    vanishing_ = true;
    stop();
}

void MatchLink::post(std::function<void(MatchSession&)> work) {
    std::lock_guard<std::mutex> lock(queueMutex_);
    queue_.push_back(std::move(work));
}

void MatchLink::gameCanAsk() {
    canAsk_ = true;
    post([](MatchSession& s) { s.gameCanAsk(); });
}

void MatchLink::fromGame(int code) {
    post([code](MatchSession& s) { s.fromGame(code); });
}

void MatchLink::fromGameRounds(int rounds) {
    post([rounds](MatchSession& s) { s.fromGameRounds(rounds); });
}

void MatchLink::fromGameSnapshot(const std::array<std::uint8_t, 4>& bytes) {
    post([bytes](MatchSession& s) { s.fromGameSnapshot(bytes); });
}

std::string MatchLink::where() const {
    return options_.host + ":" + std::to_string(options_.port);
}

void MatchLink::say(const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(noticeMutex_);
        if (text == notice_) return;
        notice_ = text;
        ++noticeSerial_;
    }
    if (!text.empty()) std::fprintf(stderr, "tilecrafter: %s\n", text.c_str());
}

std::string MatchLink::notice(int* serial) const {
    std::lock_guard<std::mutex> lock(noticeMutex_);
    if (serial) *serial = noticeSerial_;
    return notice_;
}

namespace {

// What the log says when a side stops listening to the other, by the session's reason.
const char* endingText(MatchSession::Ending why) {
    using Ending = MatchSession::Ending;
    switch (why) {
        case Ending::PeerBrokeOrder:
            return "the other side sent a message out of the order of a match and was dropped";
        case Ending::NoInvitation:
            return "the other side connected but did not invite in time and was dropped";
        case Ending::OwnStall:
            return "this side stood still too long and has given the match up";
        case Ending::PeerSilent:
            return "the other side fell silent";
        default:
            return nullptr;
    }
}

}  // namespace

void MatchLink::run() {
    Net& net = *net_;
    auto sendToPeer = [&net](const wire::Message& message) {
        std::vector<std::uint8_t> bytes = wire::encode(message);
        if (!net.peer || bytes.empty()) return;
        ENetPacket* packet =
            enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
        if (packet && enet_peer_send(net.peer, 0, packet) != 0) enet_packet_destroy(packet);
    };
    const bool inviting = !options_.listen;
    MatchSession::Role role =
        inviting ? MatchSession::Role::Connecting : MatchSession::Role::Listening;
    auto newSession = [&] {
        auto made = std::make_unique<MatchSession>(role, core_, sendToPeer);
        if (canAsk_) made->gameCanAsk();
        return made;
    };
    auto session = newSession();
    bool connected = false;
    bool heard = false;       // the current peer has said something
    bool everPlayed = false;  // the inviting side got into a match
    MatchSession::Ending logged = MatchSession::Ending::None;
    bool saidCrossed = false;
    const double started = secondsNow();
    double lastAttempt = started;
    bool turnedAway = false;

    while (!stopping_) {
        // The inviting side: nobody there yet (or the one there is busy) means another
        // attempt a little later, and the player is told what is going on; after a while
        // it stops.
        if (inviting && !gaveUp_ && session->state() == MatchSession::State::NoPeer) {
            double now = secondsNow();
            if (now - started > kGiveUpAfter) {
                if (net.peer) enet_peer_reset(net.peer);
                net.peer = nullptr;
                gaveUp_ = true;
                std::string why = notice();
                say("gave up inviting " + where() + (why.empty() ? "" : ": " + why));
            } else if (!net.peer && now - lastAttempt > kRetryInterval) {
                lastAttempt = now;
                net.peer = enet_host_connect(net.host, &net.target, kChannels, 0);
            } else if (!turnedAway && now - started > kNoAnswerNotice) {
                say("no player is waiting at " + where());
            }
        }
        std::vector<std::function<void(MatchSession&)>> work;
        {
            std::lock_guard<std::mutex> lock(queueMutex_);
            work.swap(queue_);
        }
        for (auto& w : work) w(*session);

        ENetEvent event;
        while (enet_host_service(net.host, &event, kServiceMillis) > 0) {
            switch (event.type) {
                case ENET_EVENT_TYPE_CONNECT:
                    if (connected && event.peer != net.peer) {
                        // One opponent at a time: the next one hears at once that this
                        // player is busy (the link closes before any message).
                        enet_peer_disconnect(event.peer, 0);
                        break;
                    }
                    if (options_.listen && session->state() != MatchSession::State::NoPeer)
                        session = newSession();
                    net.peer = event.peer;
                    connected = true;
                    heard = false;
                    session->peerConnected(secondsNow());
                    break;
                case ENET_EVENT_TYPE_RECEIVE:
                    if (event.peer == net.peer) {
                        if (inviting && !heard) say("");
                        heard = true;
                        if (auto m = wire::decode(event.packet->data, event.packet->dataLength))
                            session->fromPeer(*m, secondsNow());
                    }
                    enet_packet_destroy(event.packet);
                    break;
                case ENET_EVENT_TYPE_DISCONNECT:
                    if (event.peer != net.peer) break;
                    net.peer = nullptr;
                    connected = false;
                    if (inviting && !heard && session->state() == MatchSession::State::Connected) {
                        // Let in and sent away without a word: the player there is busy.
                        turnedAway = true;
                        say("that player is in a match");
                        session = newSession();
                        lastAttempt = secondsNow();
                        break;
                    }
                    session->peerGone();
                    break;
                case ENET_EVENT_TYPE_NONE:
                    break;
            }
        }
        session->tick(secondsNow());
        if (session->state() == MatchSession::State::Playing) everPlayed = true;
        if (session->ending() != logged) {
            logged = session->ending();
            if (const char* text = endingText(logged))
                std::fprintf(stderr, "tilecrafter: %s\n", text);
        }
        if (session->lastRoundsCrossed() != saidCrossed) {
            saidCrossed = session->lastRoundsCrossed();
            if (saidCrossed)
                std::fprintf(stderr,
                             "tilecrafter: both players cleared the last round at the same "
                             "moment; each game counts its own win\n");
        }
        // The session is done with the other side. When this player left, the link closes
        // after the last message; a side that went silent is dropped at once, so its slot
        // is free for the next opponent, and one that broke the order or never invited is
        // told its link is closed.
        if (connected && !session->wantsPeer()) {
            if (session->state() == MatchSession::State::Left) {
                enet_peer_disconnect_later(net.peer, 0);
            } else if (session->ending() == MatchSession::Ending::PeerSilent) {
                enet_peer_reset(net.peer);
                net.peer = nullptr;
            } else {
                enet_peer_disconnect(net.peer, 0);
            }
            enet_host_flush(net.host);
            connected = false;
            if (inviting) net.peer = nullptr;
        }
        // An inviting side whose opponent went before any match began (or whose own link
        // stood still meanwhile) has nobody to play.
        if (inviting && !gaveUp_ && !everPlayed) {
            if (session->state() == MatchSession::State::PeerGone) {
                gaveUp_ = true;
                say("the player at " + where() + " has gone");
            } else if (session->state() == MatchSession::State::Left) {
                gaveUp_ = true;
                say("lost the link to " + where());
            }
        }
        state_ = session->state();
    }
    if (net.peer && !vanishing_) {
        enet_peer_disconnect(net.peer, 0);
        enet_host_flush(net.host);
    }
}

}  // namespace host

#include "host/desktop/ServiceLink.h"

#include <enet/enet.h>

#include <chrono>
#include <utility>

#include "game/bridge/MessageCodes.h"
#include "host/desktop/MatchLink.h"

namespace host {

namespace {

constexpr int kServiceMillis = 2;
constexpr double kRetryInterval = 1.0;
constexpr double kConnectWait = 3.0;
constexpr double kPingInterval = 0.25;

double secondsNow() {
    using Clock = std::chrono::steady_clock;
    static const Clock::time_point start = Clock::now();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

const char* refusalText(service::Refusal why) {
    switch (why) {
        case service::Refusal::BadVersion:
            return "another protocol version";
        case service::Refusal::NoSuchRoom:
            return "no room has that code";
        case service::Refusal::TooManyTries:
            return "too many wrong room codes, try later";
        case service::Refusal::Busy:
            return "the service is busy";
        case service::Refusal::BadMessage:
            return "a message it did not accept";
        case service::Refusal::Idle:
            return "too long without a word";
    }
    return "unknown";
}

}  // namespace

struct ServiceLink::Net {
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    ENetAddress target{};
    ~Net() {
        if (host) enet_host_destroy(host);
    }
};

ServiceLink::ServiceLink(Options options, MatchSession::Core core)
    : options_(std::move(options)),
      core_(core.receive ? std::move(core) : MatchLink::gameCore(options_.name)),
      net_(std::make_unique<Net>()) {}

ServiceLink::~ServiceLink() {
    stop();
}

bool ServiceLink::start(std::string& error) {
    static bool ready = enet_initialize() == 0;
    if (!ready) {
        error = "the network library could not start";
        return false;
    }
    if (options_.pairing == service::Pairing::JoinRoom &&
        !service::isValidRoomCode(options_.room)) {
        error = "\"" + options_.room + "\" is not a room code";
        return false;
    }
    net_->host = enet_host_create(nullptr, 1, 1, 0, 0);
    if (!net_->host) {
        error = "cannot open a network socket";
        return false;
    }
    if (enet_address_set_host(&net_->target, options_.host.c_str()) != 0) {
        error = "cannot resolve \"" + options_.host + "\"";
        return false;
    }
    net_->target.port = options_.port;
    setStatus(Status::Connecting, "connecting to the match service at " + options_.host + ":" +
                                      std::to_string(options_.port));
    thread_ = std::thread([this] { run(); });
    return true;
}

void ServiceLink::stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
}

void ServiceLink::vanish() {
    vanishing_ = true;
    stop();
}

void ServiceLink::cancel() {
    cancelling_ = true;
}

std::string ServiceLink::statusText() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return statusText_;
}

std::string ServiceLink::roomCode() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return room_;
}

std::string ServiceLink::notice(int* serial) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (serial) *serial = serial_;
    Status s = status_.load();
    if (s == Status::Paired || s == Status::Over) return {};
    if (s == Status::Waiting || s == Status::RoomOpen || s == Status::Connecting ||
        s == Status::Unreachable)
        return statusText_ + " (C: cancel)";
    return statusText_;
}

bool ServiceLink::gaveUp() const {
    Status s = status_.load();
    return s == Status::Refused || s == Status::Cancelled || s == Status::Lost ||
           s == Status::NoResult;
}

std::optional<service::Outcome> ServiceLink::verdict() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return verdict_;
}

void ServiceLink::setStatus(Status status, std::string text) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (status_ == status && statusText_ == text) return;
        statusText_ = text;
        ++serial_;
        status_ = status;
    }
    if (onStatus) onStatus(text);
}

void ServiceLink::post(std::function<void(MatchSession&)> work) {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(work));
}

void ServiceLink::gameCanAsk() {
    canAsk_ = true;
    post([](MatchSession& s) { s.gameCanAsk(); });
}

void ServiceLink::fromGame(int code) {
    post([code](MatchSession& s) { s.fromGame(code); });
    if (code != tc::msg::out::kAllRoundsCleared) return;
    // The game has just decided it won and is about to show it: it shows the referee's
    // verdict instead, which has normally come by now (its third round went out just before).
    std::optional<service::Outcome> outcome;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        verdictCame_.wait_for(lock, std::chrono::duration<double>(kVerdictWait), [this] {
            return verdict_.has_value() || status_ == Status::Lost || stopping_;
        });
        outcome = verdict_;
    }
    if (outcome == service::Outcome::Won) core_.receive(tc::msg::in::kMatchWon);
    if (outcome == service::Outcome::Lost) core_.receive(tc::msg::in::kMatchLost);
}

void ServiceLink::fromGameRounds(int rounds) {
    post([rounds](MatchSession& s) { s.fromGameRounds(rounds); });
}

void ServiceLink::fromGameSnapshot(const std::array<std::uint8_t, 4>& bytes) {
    post([bytes](MatchSession& s) { s.fromGameSnapshot(bytes); });
}

void ServiceLink::takeVerdict(service::Outcome outcome) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (verdict_) return;
        verdict_ = outcome;
    }
    verdictCame_.notify_all();
    if (outcome == service::Outcome::Won) core_.receive(tc::msg::in::kMatchWon);
    if (outcome == service::Outcome::Lost) core_.receive(tc::msg::in::kMatchLost);
    if (outcome == service::Outcome::NoResult)
        setStatus(Status::NoResult, "match ended without a result");
    else
        setStatus(Status::Over, outcome == service::Outcome::Won ? "the service says: won"
                                                                 : "the service says: lost");
}

void ServiceLink::run() {
    Net& net = *net_;
    auto sendPacket = [&net](const std::vector<std::uint8_t>& bytes) {
        if (!net.peer || bytes.empty()) return;
        ENetPacket* packet =
            enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
        if (packet && enet_peer_send(net.peer, 0, packet) != 0) enet_packet_destroy(packet);
    };
    auto sendToPeer = [&sendPacket](const wire::Message& m) { sendPacket(wire::encode(m)); };
    std::unique_ptr<MatchSession> session;
    bool connected = false, finished = false;
    double lastAttempt = secondsNow(), lastHeard = 0, lastSent = 0;
    net.peer = enet_host_connect(net.host, &net.target, 1, 0);
    auto serviceGone = [&](Status status, const std::string& text) {
        connected = false;
        net.peer = nullptr;
        if (session) session->peerGone();
        if (session && !verdict()) {
            // Nobody referees the match any more: it ends without a result.
            finished = true;
            setStatus(Status::Lost, text);
        } else if (!session && !finished) {
            setStatus(status, text);
        }
        verdictCame_.notify_all();
    };

    while (!stopping_) {
        double now = secondsNow();
        if (!net.peer && !finished && !session && now - lastAttempt > kRetryInterval) {
            lastAttempt = now;
            net.peer = enet_host_connect(net.host, &net.target, 1, 0);
        }
        // No answer within a few seconds: say so, and try again from scratch.
        if (net.peer && !connected && now - lastAttempt > kConnectWait) {
            enet_peer_reset(net.peer);
            net.peer = nullptr;
            setStatus(Status::Unreachable, "match service unreachable at " + options_.host + ":" +
                                               std::to_string(options_.port));
        }
        if (cancelling_.exchange(false) && !session && !finished) {
            finished = true;
            if (net.peer) enet_peer_disconnect(net.peer, 0);
            setStatus(Status::Cancelled, "cancelled");
        }
        std::vector<std::function<void(MatchSession&)>> work;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            work.swap(queue_);
        }
        if (session)
            for (auto& w : work) w(*session);

        ENetEvent event;
        while (enet_host_service(net.host, &event, kServiceMillis) > 0) {
            now = secondsNow();
            switch (event.type) {
                case ENET_EVENT_TYPE_CONNECT: {
                    connected = true;
                    lastHeard = lastSent = now;
                    enet_peer_timeout(event.peer, 0, 10000, 20000);
                    service::Message hello;
                    hello.type = service::Type::Hello;
                    hello.hello.pairing = options_.pairing;
                    hello.hello.networkVersion = options_.networkVersion;
                    if (options_.pairing == service::Pairing::JoinRoom)
                        hello.hello.room = options_.room;
                    sendPacket(service::encode(hello));
                    setStatus(Status::Connecting, "connected to the match service");
                    break;
                }
                case ENET_EVENT_TYPE_RECEIVE: {
                    std::optional<service::Packet> packet =
                        service::decodeAny(event.packet->data, event.packet->dataLength);
                    enet_packet_destroy(event.packet);
                    if (!packet) break;
                    lastHeard = now;
                    if (auto* m = std::get_if<wire::Message>(&*packet)) {
                        if (session) session->fromPeer(*m, now);
                        break;
                    }
                    const service::Message& m = std::get<service::Message>(*packet);
                    switch (m.type) {
                        case service::Type::Waiting:
                            setStatus(Status::Waiting, "waiting for an opponent");
                            break;
                        case service::Type::RoomCode: {
                            {
                                std::lock_guard<std::mutex> lock(mutex_);
                                room_ = m.room;
                            }
                            setStatus(Status::RoomOpen, "room code " + m.room);
                            break;
                        }
                        case service::Type::Paired:
                            if (session) break;
                            session = std::make_unique<MatchSession>(
                                m.role == service::Role::Inviter ? MatchSession::Role::Connecting
                                                                 : MatchSession::Role::Listening,
                                core_, sendToPeer);
                            session->setRefereed(true);
                            if (canAsk_) session->gameCanAsk();
                            session->peerConnected(now);
                            setStatus(Status::Paired, "opponent found");
                            break;
                        case service::Type::Verdict:
                            takeVerdict(m.outcome);
                            break;
                        case service::Type::Refused:
                            finished = true;
                            setStatus(Status::Refused,
                                      std::string("refused by the match service: ") +
                                          refusalText(m.refusal));
                            verdictCame_.notify_all();
                            break;
                        case service::Type::Hello:
                            break;
                    }
                    break;
                }
                case ENET_EVENT_TYPE_DISCONNECT:
                    if (event.peer != net.peer) break;
                    if (!connected)
                        serviceGone(Status::Unreachable, "match service unreachable at " +
                                                             options_.host + ":" +
                                                             std::to_string(options_.port));
                    else
                        serviceGone(Status::Lost, "match service lost");
                    break;
                case ENET_EVENT_TYPE_NONE:
                    break;
            }
        }
        now = secondsNow();
        if (connected && now - lastHeard > kServiceSilence) {
            enet_peer_reset(net.peer);
            serviceGone(Status::Lost, "match service lost");
        }
        if (session) session->tick(now);
        if (connected && !session && now - lastSent >= kPingInterval) {
            lastSent = now;
            sendToPeer({wire::Type::Ping, {}, {}, 0});
        }
        enet_host_flush(net.host);
    }
    if (net.peer && !vanishing_) {
        enet_peer_disconnect(net.peer, 0);
        enet_host_flush(net.host);
    }
}

}  // namespace host

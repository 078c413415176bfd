#include "host/desktop/MatchLink.h"

#include <enet/enet.h>

#include <chrono>
#include <utility>

#include "game/bridge/HostEntryPoints.h"
#include "game/bridge/MessageCodes.h"
#include "host/desktop/DesktopHost.h"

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

MatchSession::Core MatchLink::gameCore(const std::string& name) {
    MatchSession::Core core;
    core.receive = [](int code) { tc::host_entry::receive(code); };
    core.receiveDataII = [](int code, int value) { tc::host_entry::receiveDataII(code, value); };
    core.receiveChar = [](int code, const char* text) { tc::host_entry::receiveChar(code, text); };
    core.receiveBytes = [](const unsigned char* bytes, std::size_t length) {
        tc::host_entry::receiveDataByteArray(tc::msg::out::kSnapshot, bytes, length);
    };
    core.gameStart = [] { tc::host_entry::gameStart(); };
    std::string cardName = wire::cardName(name);
    core.ownCard = [cardName] {
        std::string country = DesktopHost::countryOfLocale(DesktopHost::localeName());
        if (!wire::isValidCountry(country)) country = "none";
        return wire::PlayerCard{cardName, country, tc::host_entry::getWinCount(),
                                tc::host_entry::getLoseCount()};
    };
    return core;
}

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
        // One peer: a second connection while a match runs is refused by ENet itself.
        net_->host = enet_host_create(&address, 1, kChannels, 0, 0);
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

void MatchLink::run() {
    Net& net = *net_;
    auto sendToPeer = [&net](const wire::Message& message) {
        std::vector<std::uint8_t> bytes = wire::encode(message);
        if (!net.peer || bytes.empty()) return;
        ENetPacket* packet =
            enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
        if (packet && enet_peer_send(net.peer, 0, packet) != 0) enet_packet_destroy(packet);
    };
    MatchSession::Role role =
        options_.listen ? MatchSession::Role::Listening : MatchSession::Role::Connecting;
    auto session = std::make_unique<MatchSession>(role, core_, sendToPeer);
    bool connected = false;
    double lastAttempt = secondsNow();

    while (!stopping_) {
        // The invited side may not be listening yet: once an attempt has given up, try again.
        if (!options_.listen && !net.peer && session->state() == MatchSession::State::NoPeer &&
            secondsNow() - lastAttempt > kRetryInterval) {
            lastAttempt = secondsNow();
            net.peer = enet_host_connect(net.host, &net.target, kChannels, 0);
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
                        enet_peer_reset(event.peer);  // never a second opponent
                        break;
                    }
                    if (options_.listen && session->state() != MatchSession::State::NoPeer) {
                        session = std::make_unique<MatchSession>(role, core_, sendToPeer);
                        if (canAsk_) session->gameCanAsk();
                    }
                    net.peer = event.peer;
                    connected = true;
                    session->peerConnected(secondsNow());
                    break;
                case ENET_EVENT_TYPE_RECEIVE:
                    if (event.peer == net.peer) {
                        if (auto m = wire::decode(event.packet->data, event.packet->dataLength))
                            session->fromPeer(*m, secondsNow());
                    }
                    enet_packet_destroy(event.packet);
                    break;
                case ENET_EVENT_TYPE_DISCONNECT:
                    if (event.peer == net.peer) {
                        session->peerGone();
                        net.peer = nullptr;
                        connected = false;
                    }
                    break;
                case ENET_EVENT_TYPE_NONE:
                    break;
            }
        }
        session->tick(secondsNow());
        // The session is done with the other side. When this player left, the link closes
        // after the last message; a side that left or went silent is dropped at once, so
        // its slot is free for the next opponent.
        if (connected && !session->wantsPeer()) {
            if (session->state() == MatchSession::State::Left) {
                enet_peer_disconnect_later(net.peer, 0);
            } else {
                enet_peer_reset(net.peer);
                net.peer = nullptr;
            }
            enet_host_flush(net.host);
            connected = false;
            if (!options_.listen) net.peer = nullptr;
        }
        state_ = session->state();
    }
    if (net.peer && !vanishing_) {
        enet_peer_disconnect(net.peer, 0);
        enet_host_flush(net.host);
    }
}

}  // namespace host

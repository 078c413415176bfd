// The match service's link over ENet, on a thread of its own.
#include <enet/enet.h>

#include <utility>

#include "host/desktop/MatchLink.h"
#include "host/desktop/ServiceLink.h"

namespace host {

namespace {

// How long one enet_host_service call may wait, so an idle loop turns about every 2 ms instead of
// spinning, and stopping_ is soon seen.
constexpr int kServiceMillis = 2;
// Counted from the start of the last attempt, as kConnectWait is: an attempt begun at 10 s is
// dropped just after 13 s, and the next turn may try again at once because the 1 s has long
// passed.
constexpr double kRetryInterval = 1.0;
constexpr double kConnectWait = 3.0;

}  // namespace

// Owns the ENet host. The peer lives inside that host and is never freed by itself; the destructor
// of ServiceLink joins the thread before this is destroyed.
struct ServiceLink::Net {
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    ENetAddress target{};
    ~Net() {
        if (host) enet_host_destroy(host);
    }
};

// A core without a receive function is replaced by the game's own. By then options has been moved
// from, so the name is read from options_, which the class must keep declaring before core_.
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
    if (!optionsValid(error)) return false;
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
    // Set before the thread exists, so this text cannot overwrite a later status from run().
    setStatus(Status::Connecting, "connecting to the match service at " + options_.host + ":" +
                                      std::to_string(options_.port));
    thread_ = std::thread([this] { run(); });
    return true;
}

// May be called again, as the destructor does after an explicit stop. It must not run on the
// link's own thread, for instance out of onStatus, since a thread cannot join itself.
void ServiceLink::stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
}

void ServiceLink::vanish() {
    // Set before stop(), because run() reads it right after its loop ends to decide whether to say
    // goodbye.
    vanishing_ = true;
    stop();
}

void ServiceLink::transmit(const std::vector<std::uint8_t>& bytes) {
    if (!net_->peer || bytes.empty()) return;
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    // ENet owns the packet once the send succeeds; only a refused one is still ours to destroy.
    if (packet && enet_peer_send(net_->peer, 0, packet) != 0) enet_packet_destroy(packet);
}

// Only asks for the disconnect: the peer stays set until ENet reports it closed, and run() then
// calls serviceClosed().
void ServiceLink::hangUp() {
    if (net_->peer) enet_peer_disconnect(net_->peer, 0);
}

void ServiceLink::drop() {
    // A reset tells the other side nothing and raises no event here, so the pointer is cleared by
    // hand and serviceClosed() does not follow.
    if (net_->peer) enet_peer_reset(net_->peer);
    net_->peer = nullptr;
}

void ServiceLink::run() {
    Net& net = *net_;
    double lastAttempt = secondsNow();
    net.peer = enet_host_connect(net.host, &net.target, 1, 0);
    while (!stopping_) {
        double now = secondsNow();
        if (!net.peer && mayReconnect() && now - lastAttempt > kRetryInterval) {
            lastAttempt = now;
            net.peer = enet_host_connect(net.host, &net.target, 1, 0);
        }
        // No answer within a few seconds: say so, and try again from scratch.
        if (net.peer && !connected_ && now - lastAttempt > kConnectWait) {
            drop();
            setStatus(Status::Unreachable, unreachableText());
        }
        ENetEvent event;
        while (enet_host_service(net.host, &event, kServiceMillis) > 0) {
            now = secondsNow();
            switch (event.type) {
                case ENET_EVENT_TYPE_CONNECT:
                    // The 0 keeps ENet's default limit; the 10 and 20 seconds lie well above
                    // kServiceSilence.
                    enet_peer_timeout(event.peer, 0, 10000, 20000);
                    serviceOpened(now);
                    break;
                case ENET_EVENT_TYPE_RECEIVE:
                    serviceReceived(event.packet->data, event.packet->dataLength, now);
                    // The bytes are valid only up to here, so serviceReceived must copy what it
                    // keeps.
                    enet_packet_destroy(event.packet);
                    break;
                case ENET_EVENT_TYPE_DISCONNECT:
                    if (event.peer != net.peer) break;
                    // Cleared before serviceClosed(), so that anything sent from there is dropped
                    // by transmit().
                    net.peer = nullptr;
                    serviceClosed();
                    break;
                case ENET_EVENT_TYPE_NONE:
                    break;
            }
        }
        serviceTurn(secondsNow());
        // Sends what this turn queued now, not at the next turn's enet_host_service.
        enet_host_flush(net.host);
    }
    if (net.peer && !vanishing_) {
        enet_peer_disconnect(net.peer, 0);
        enet_host_flush(net.host);
    }
}

}  // namespace host

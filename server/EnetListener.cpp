/*
 * Carries packets between an ENet host and the service on an asio loop. Socket readiness and a
 * short timer both lead to serviceHost, which drains ENet's events and passes them to the service
 * under its mutex. The way back runs through the two callbacks given to connect, which post their
 * work to the loop. Each peer's data field holds its client id, or zero for none, and ties the two
 * directions together.
 */
#include "server/EnetListener.h"

#include <arpa/inet.h>
#include <enet/enet.h>

#include <boost/asio/post.hpp>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "host/desktop/ServiceWire.h"

namespace matchd {

namespace {

// Longer than a frozen client's few seconds, so it still hears its verdict when it wakes;
// the service drops the silent itself.
constexpr enet_uint32 kTimeoutMinimum = 10000, kTimeoutMaximum = 20000;

// The id is stored in the pointer value itself, which is never dereferenced; a null pointer reads
// as 0, no client.
ClientId idOf(ENetPeer* peer) {
    return static_cast<ClientId>(reinterpret_cast<std::uintptr_t>(peer->data));
}

std::string addressText(const ENetAddress& address) {
    char text[INET_ADDRSTRLEN] = "";
    in_addr in{};
    // ENet keeps the host in network byte order, as in_addr expects, so no conversion is needed.
    in.s_addr = address.host;
    ::inet_ntop(AF_INET, &in, text, sizeof text);
    return text;
}

}  // namespace

EnetListener::EnetListener(boost::asio::io_context& io, Service& service)
    : io_(io), service_(service), socket_(io), timer_(io) {}

EnetListener::~EnetListener() {
    // Without the release both the descriptor object and enet_host_destroy would close the same
    // socket.
    if (socket_.is_open()) socket_.release();  // the socket is ENet's to close
    if (host_) enet_host_destroy(host_);
}

bool EnetListener::start(std::uint16_t port, std::size_t peers, std::string& error) {
    // Runs once per process, however many listeners start; a failure is remembered as well.
    static bool ready = enet_initialize() == 0;
    if (!ready) {
        error = "the network library could not start";
        return false;
    }
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = port;
    // One channel, the channel 0 that sendNow uses, and no bandwidth limit either way.
    host_ = enet_host_create(&address, peers, 1, 0, 0);
    if (!host_) {
        error = "cannot listen on UDP port " + std::to_string(port) + " (is it taken?)";
        return false;
    }
    // Nothing the service accepts is longer than a card; a larger packet is not buffered.
    host_->maximumPacketSize = 1024;
    host_->maximumWaitingData = 64 * 1024;
    port_ = host_->address.port;
    socket_.assign(host_->socket);
    waitReadable();
    armTimer();
    return true;
}

void EnetListener::waitReadable() {
    socket_.async_wait(boost::asio::posix::stream_descriptor::wait_read,
                       [this](const boost::system::error_code& ec) {
                           // Cancelled waits end here, before any member is touched, as the
                           // listener may be gone by then.
                           if (ec) return;
                           serviceHost();
                           waitReadable();
                       });
}

// ENet does its resends and timeouts inside enet_host_service, so it must be called even when no
// packet arrives.
void EnetListener::armTimer() {
    timer_.expires_after(std::chrono::milliseconds(5));
    timer_.async_wait([this](const boost::system::error_code& ec) {
        if (ec) return;
        serviceHost();
        armTimer();
    });
}

// Gathers sends into one flush: if three are queued on the loop, the first posts the flush behind
// the other two, and it carries all three.
void EnetListener::scheduleFlush() {
    if (flushPending_) return;
    flushPending_ = true;
    boost::asio::post(io_, [this] {
        flushPending_ = false;
        enet_host_flush(host_);
    });
}

void EnetListener::sendNow(ENetPeer* peer, ClientId id, const std::uint8_t* data,
                           std::size_t size) {
    if (id == 0 || idOf(peer) != id) return;
    ENetPacket* packet = enet_packet_create(data, size, ENET_PACKET_FLAG_RELIABLE);
    // ENet owns the packet only once enet_peer_send succeeds; after a failure it is still ours to
    // free.
    if (packet && enet_peer_send(peer, 0, packet) != 0) enet_packet_destroy(packet);
    scheduleFlush();
}

void EnetListener::closeNow(ENetPeer* peer, ClientId id) {
    if (id == 0 || idOf(peer) != id) return;
    // With the id cleared, later packets and the final disconnect event no longer reach the
    // service for a client it closed itself. Packets already queued still go out before the
    // disconnect.
    peer->data = nullptr;
    enet_peer_disconnect_later(peer, 0);
    scheduleFlush();
}

void EnetListener::serviceHost() {
    ENetEvent event;
    // A timeout of 0 never blocks the loop; draining stops when no event is left or on an error.
    while (enet_host_service(host_, &event, 0) > 0) {
        switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT: {
                ENetPeer* peer = event.peer;
                enet_peer_timeout(peer, 0, kTimeoutMinimum, kTimeoutMaximum);
                // Which client the peer was when a send was asked for: by the time it runs
                // here the peer may have gone and its slot been taken by someone else. Sends
                // always go through the loop's queue, so one client's packets keep the
                // service's order whichever thread asked.
                auto slot = std::make_shared<ClientId>(0);
                std::lock_guard<std::mutex> lock(service_.mutex());
                // The callbacks read slot when they are called, and it is filled only after
                // connect returns, so a send asked for inside connect carries id 0 and is dropped
                // by sendNow.
                ClientId id = service_.connect(
                    addressText(peer->address),
                    [this, peer, slot](const std::uint8_t* data, std::size_t size) {
                        // The bytes are copied because the posted work runs after the caller's
                        // buffer may be gone.
                        boost::asio::post(io_,
                                          [this, peer, to = *slot,
                                           bytes = std::vector<std::uint8_t>(data, data + size)] {
                                              sendNow(peer, to, bytes.data(), bytes.size());
                                          });
                    },
                    [this, peer, slot] {
                        boost::asio::post(io_, [this, peer, to = *slot] { closeNow(peer, to); });
                    });
                *slot = id;
                if (id == 0) {
                    // This raises no disconnect event here, so the service hears nothing more of a
                    // client it refused.
                    enet_peer_disconnect_now(peer, 0);
                    break;
                }
                peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
                break;
            }
            case ENET_EVENT_TYPE_RECEIVE:
                if (ClientId id = idOf(event.peer)) {
                    std::lock_guard<std::mutex> lock(service_.mutex());
                    service_.receive(id, event.packet->data, event.packet->dataLength);
                }
                enet_packet_destroy(event.packet);
                break;
            case ENET_EVENT_TYPE_DISCONNECT:
                if (ClientId id = idOf(event.peer)) {
                    // Cleared so that sends still queued for the old id no longer match this slot.
                    event.peer->data = nullptr;
                    std::lock_guard<std::mutex> lock(service_.mutex());
                    service_.disconnected(id);
                }
                break;
            case ENET_EVENT_TYPE_NONE:
                break;
        }
    }
    enet_host_flush(host_);
}

}  // namespace matchd

// Clients of the match service that speak its packets by hand, over ENet and WebSocket,
// for the tests that misbehave on purpose and check what the service answers.
#pragma once

#include <enet/enet.h>

#include <gtest/gtest.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "host/desktop/ServiceWire.h"

namespace servicetest {

namespace svc = host::service;
namespace wire = host::wire;
using Bytes = std::vector<std::uint8_t>;

// Only the pairing has to be given. A quick hello must keep the empty room, because one that
// carries a code does not decode.
inline Bytes hello(svc::Pairing pairing, const std::string& room = {}, int version = 0) {
    svc::Message m;
    m.type = svc::Type::Hello;
    m.hello.pairing = pairing;
    m.hello.room = room;
    m.hello.networkVersion = version;
    return svc::encode(m);
}

// Invite and Accept also carry a player, so these two get a fixed one; all other fields keep their
// defaults. The round number matters for Rounds, as in packet(wire::Type::Rounds, 3).
inline Bytes packet(wire::Type type, int rounds = 0) {
    wire::Message m;
    m.type = type;
    m.rounds = rounds;
    if (type == wire::Type::Invite || type == wire::Type::Accept) m.player = {"Bot", "KR", 0, 0};
    return wire::encode(m);
}

// The common surface: send bytes, take the next packet the service sends (pings skipped).
class RawClient {
public:
    // Virtual so that deleting a client through a RawClient pointer still runs the derived
    // destructor, which in EnetClient frees the ENet host.
    virtual ~RawClient() = default;
    virtual void send(const Bytes& bytes) = 0;
    // The next packet that is not a ping, within `seconds`; none on timeout or close.
    virtual std::optional<Bytes> next(double seconds) = 0;
    // Set by the clients when they learn that the connection has ended, and not reset afterwards.
    // From then on next() returns none without reading.
    bool closed = false;

    // Packets that svc::decode turns down are consumed on the way, not kept for later. A match
    // packet that arrives before the awaited service message is therefore lost to a later
    // nextMatch().
    std::optional<svc::Message> nextService(double seconds) {
        return nextDecoded(seconds, [](const Bytes& b) { return svc::decode(b.data(), b.size()); });
    }
    // The mirror of nextService(), with the same loss: service messages standing in front of the
    // next match packet are dropped. A test has to ask for the two kinds in the order it expects
    // them.
    std::optional<wire::Message> nextMatch(double seconds) {
        return nextDecoded(seconds,
                           [](const Bytes& b) { return wire::decode(b.data(), b.size()); });
    }

private:
    // The next packet that `decode` makes something of; the others in between are passed over.
    template <class Decode>
    auto nextDecoded(double seconds, Decode decode) -> decltype(decode(Bytes{})) {
        // One deadline covers the whole search, so skipped packets do not extend it: with 10
        // seconds given and a stray packet after 4, the next wait gets about 6.
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            double left =
                std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count();
            std::optional<Bytes> b = next(left);
            if (!b) return std::nullopt;
            if (auto m = decode(*b)) return m;
        }
        return std::nullopt;
    }
};

// ENet has no thread of its own here: incoming traffic is handled only while the constructor,
// next() or idle() calls enet_host_service. A test that stops calling them for long also stops
// acknowledging what the service sends.
class EnetClient : public RawClient {
public:
    explicit EnetClient(int port) {
        // The static makes ENet start once per process, however many clients are built. If that
        // failed, every later client returns here with connected still false.
        static bool ready = enet_initialize() == 0;
        if (!ready) return;
        // A null address makes a host that only connects outwards: one peer, one channel, and no
        // bandwidth limit in either direction.
        host_ = enet_host_create(nullptr, 1, 1, 0, 0);
        ENetAddress address{};
        enet_address_set_host(&address, "127.0.0.1");
        address.port = static_cast<enet_uint16>(port);
        // This only starts the handshake. The peer is usable once the CONNECT event arrives, which
        // the loop below waits for; after five seconds without it connected stays false, so tests
        // should check it.
        peer_ = enet_host_connect(host_, &address, 1, 0);
        ENetEvent event;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end)
            if (enet_host_service(host_, &event, 20) > 0 && event.type == ENET_EVENT_TYPE_CONNECT) {
                connected = true;
                break;
            }
    }
    ~EnetClient() override {
        // Destroying the host also frees its peer, so peer_ is never released by itself. The other
        // side gets no disconnect message and has to notice the silence.
        if (host_) enet_host_destroy(host_);
    }
    void send(const Bytes& bytes) override {
        // ENet copies the bytes here, so the caller's vector may go away at once. The reliable
        // flag gives resending and keeps the order on channel 0.
        ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
        enet_peer_send(peer_, 0, p);
        // Without the flush the packet would sit in the queue until the next enet_host_service
        // call.
        enet_host_flush(host_);
    }
    std::optional<Bytes> next(double seconds) override {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        ENetEvent event;
        while (!closed && std::chrono::steady_clock::now() < end) {
            // Short waits of 5 ms let the loop look at the deadline again even when nothing
            // arrives.
            if (enet_host_service(host_, &event, 5) <= 0) continue;
            if (event.type == ENET_EVENT_TYPE_DISCONNECT) closed = true;
            if (event.type != ENET_EVENT_TYPE_RECEIVE) continue;
            // The bytes are copied out first because the packet belongs to the receiver and is
            // destroyed on the next line.
            Bytes b(event.packet->data, event.packet->data + event.packet->dataLength);
            enet_packet_destroy(event.packet);
            // Only a packet of exactly two bytes counts as a ping; a longer one with the same
            // first byte is handed to the test.
            if (b.size() == 2 && b[0] == std::uint8_t(wire::Type::Ping)) continue;
            return b;
        }
        return std::nullopt;
    }
    // Keeps the connection serviced without reading (ENet acknowledges in the background).
    void idle(double seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        ENetEvent event;
        while (std::chrono::steady_clock::now() < end)
            if (enet_host_service(host_, &event, 5) > 0) {
                if (event.type == ENET_EVENT_TYPE_DISCONNECT) closed = true;
                // Received packets are thrown away, but they still have to be destroyed, since
                // ENet hands over their ownership with the event.
                if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
            }
    }
    bool connected = false;

private:
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
};

// Everything here blocks the calling thread; no io_context::run() is needed, because only
// synchronous calls are used.
class WsClient : public RawClient {
public:
    explicit WsClient(int port) : ws_(io_) {
        namespace net = boost::asio;
        boost::system::error_code ec;
        net::ip::tcp::resolver resolver(io_);
        auto found = resolver.resolve("127.0.0.1", std::to_string(port), ec);
        if (ec) return;
        net::connect(ws_.next_layer(), found, ec);
        if (ec) return;
        ws_.handshake("127.0.0.1", "/", ec);
        if (ec) return;
        // Packets are raw bytes, so messages go out as binary. sendText() switches to text for one
        // message and must switch back, or later packets would go out as text.
        ws_.binary(true);
        connected = true;
    }
    void send(const Bytes& bytes) override {
        boost::system::error_code ec;
        // The error is dropped on purpose of the overload with ec, which does not throw: a test
        // may write to a connection the service has already ended.
        ws_.write(boost::asio::buffer(bytes), ec);
    }
    void sendText(const std::string& text) {
        boost::system::error_code ec;
        ws_.text(true);
        ws_.write(boost::asio::buffer(text), ec);
        ws_.binary(true);
    }
    std::optional<Bytes> next(double seconds) override {
        // A blocking read with the socket's own receive timeout.
        timeval tv{};
        tv.tv_sec = long(seconds);
        tv.tv_usec = long((seconds - double(tv.tv_sec)) * 1e6) + 1000;
        ::setsockopt(ws_.next_layer().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!closed && std::chrono::steady_clock::now() < end) {
            // The read appends to its buffer, so each turn needs a fresh one. It returns one whole
            // message, and a flat_buffer holds that in one contiguous piece, which the pointer
            // copy below relies on.
            boost::beast::flat_buffer buffer;
            boost::system::error_code ec;
            ws_.read(buffer, ec);
            if (ec) {
                if (ec != boost::asio::error::would_block && ec != boost::asio::error::try_again)
                    closed = true;
                return std::nullopt;
            }
            auto data = static_cast<const std::uint8_t*>(buffer.cdata().data());
            Bytes b(data, data + buffer.size());
            if (b.size() == 2 && b[0] == std::uint8_t(wire::Type::Ping)) continue;
            return b;
        }
        return std::nullopt;
    }
    bool connected = false;

private:
    // Must stay declared before ws_: members are built in this order and destroyed in reverse, and
    // the stream needs its io_context for its whole life.
    boost::asio::io_context io_;
    boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws_;
};

// Two well-behaved clients paired by quick match: the inviter first.
inline void pairUp(RawClient& inviter, RawClient& invited) {
    inviter.send(hello(svc::Pairing::Quick));
    auto waiting = inviter.nextService(5);
    // Waiting for this answer before the second hello fixes who came first, and so who gets the
    // inviter's role. A failed ASSERT leaves only this function, not the test that called it.
    ASSERT_TRUE(waiting && waiting->type == svc::Type::Waiting);
    invited.send(hello(svc::Pairing::Quick));
    auto a = inviter.nextService(5), b = invited.nextService(5);
    ASSERT_TRUE(a && a->type == svc::Type::Paired && a->role == svc::Role::Inviter);
    ASSERT_TRUE(b && b->type == svc::Type::Paired && b->role == svc::Role::Invited);
}

}  // namespace servicetest

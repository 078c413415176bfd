// The service's ENet side for desktop programs: one ENet host on a UDP port, serviced from
// an event loop of its own whenever its socket is readable and on a short timer (ENet's
// resends and timeouts), each peer a client of the Service. ENet is not thread-safe: what the
// service sends from other threads is handed to this loop.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstdint>
#include <string>

#include "server/Service.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace matchd {

class EnetListener {
public:
    EnetListener(boost::asio::io_context& io, Service& service);
    ~EnetListener();
    // Binds the port (0: any free one) for at most `peers` connections.
    bool start(std::uint16_t port, std::size_t peers, std::string& error);
    std::uint16_t port() const { return port_; }

private:
    void waitReadable();
    void armTimer();
    void serviceHost();
    void scheduleFlush();
    void sendNow(ENetPeer* peer, ClientId id, const std::uint8_t* data, std::size_t size);
    void closeNow(ENetPeer* peer, ClientId id);

    boost::asio::io_context& io_;
    Service& service_;
    ENetHost* host_ = nullptr;
    boost::asio::posix::stream_descriptor socket_;
    boost::asio::steady_timer timer_;
    std::uint16_t port_ = 0;
    bool flushPending_ = false;
};

}  // namespace matchd

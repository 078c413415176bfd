// The service's WebSocket side for browsers (Boost.Beast over asio): a TCP acceptor; each
// connection, once its handshake is through, is a client of the Service that sends and
// receives one packet per binary message. The connections are spread over several event
// loops, one thread each, so that the sockets' work of thousands of clients is shared out.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "server/Service.h"

namespace matchd {

class WsListener {
public:
    // Accepts on `io`; each connection lives on one of `connections`, in turn.
    WsListener(boost::asio::io_context& io, std::vector<boost::asio::io_context*> connections,
               Service& service);
    // Listens on the TCP port (0: any free one).
    bool start(std::uint16_t port, std::string& error);
    std::uint16_t port() const { return port_; }

private:
    void accept();

    Service& service_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::vector<boost::asio::io_context*> connections_;
    std::size_t next_ = 0;
    std::uint16_t port_ = 0;
};

}  // namespace matchd

/*
 * Accepts browser connections and runs each one as a client of the Service. The accept loop hands
 * every admitted socket to one event loop, where the session does its handshake, registers with
 * the service and then keeps one read pending. Incoming messages go straight to the service under
 * its mutex; outgoing packets cross from the service's thread through an outbox guarded by its own
 * mutex, and a posted flush moves them to a write queue only the connection's loop touches.
 * Neither send() nor close() takes the service mutex, so the service can call them while holding
 * it.
 */
#include "server/WsListener.h"

#include <atomic>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "host/desktop/ServiceWire.h"

namespace matchd {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = boost::asio::ip::tcp;

namespace {

// Handshakes that have not finished yet, across all connections: a flood of half-open
// connections is bounded before the per-address count (which starts at the handshake) sees it.
std::atomic<int> handshaking{0};
constexpr int kMaxHandshaking = 1024;

// One browser's connection. Everything but the outbox belongs to the thread of its event
// loop; the service, on whichever thread holds its lock, only drops packets (or the request
// to close) into the outbox, and the connection's own thread writes them out.
class WsSession : public std::enable_shared_from_this<WsSession> {
public:
    WsSession(tcp::socket socket, Service& service) : ws_(std::move(socket)), service_(service) {}

    // Must run on the session's own loop, and only once a shared_ptr owns the session, because
    // shared_from_this() is used here. The early return comes before the handshake is counted, so
    // there is nothing to give back.
    void start() {
        boost::system::error_code ec;
        tcp::endpoint remote = ws_.next_layer().remote_endpoint(ec);
        if (ec) return;
        address_ = remote.address().to_string();
        ws_.next_layer().set_option(tcp::no_delay(true), ec);
        websocket::stream_base::timeout timeouts =
            websocket::stream_base::timeout::suggested(beast::role_type::server);
        // A client that never finishes the upgrade fails after 5 seconds, which also returns its
        // place in the handshake count.
        timeouts.handshake_timeout = std::chrono::seconds(5);
        ws_.set_option(timeouts);
        // A larger message makes the read fail, so the connection ends through onRead() and gone()
        // and the service never sees the packet.
        ws_.read_message_max(host::service::kMaxPacketBytes);
        ws_.binary(true);
        ++handshaking;
        ws_.async_accept([self = shared_from_this()](beast::error_code e) {
            --handshaking;
            self->accepted(e);
        });
    }

    auto executor() { return ws_.get_executor(); }

    // From the service (any thread, under its lock).
    void send(const std::uint8_t* data, std::size_t size) {
        {
            // A burst costs one post: the first packet sets flushPosted_ and later ones only
            // append until flush() clears it. Packets offered after a close request are dropped.
            std::lock_guard<std::mutex> lock(outMutex_);
            if (closeAsked_) return;
            outbox_.emplace_back(data, data + size);
            if (flushPosted_) return;
            flushPosted_ = true;
        }
        boost::asio::post(ws_.get_executor(), [self = shared_from_this()] { self->flush(); });
    }

    // From the service: close once what it sent before has gone out.
    void close() {
        {
            std::lock_guard<std::mutex> lock(outMutex_);
            if (closeAsked_) return;
            closeAsked_ = true;
            // A flush already under way to the loop will find closeAsked_ set, so a second post is
            // not needed.
            if (flushPosted_) return;
            flushPosted_ = true;
        }
        boost::asio::post(ws_.get_executor(), [self = shared_from_this()] { self->flush(); });
    }

private:
    void accepted(beast::error_code ec) {
        if (ec) return;
        // The service's callbacks hold the session weakly, so they do not keep it alive; the
        // pending asynchronous operations do, through the shared pointer each handler captures.
        std::weak_ptr<WsSession> weak = shared_from_this();
        {
            std::lock_guard<std::mutex> lock(service_.mutex());
            id_ = service_.connect(
                address_,
                [weak](const std::uint8_t* data, std::size_t size) {
                    if (auto self = weak.lock()) self->send(data, size);
                },
                [weak] {
                    if (auto self = weak.lock()) self->close();
                });
        }
        // An id of 0 means the service did not take the client. No read is started, and the
        // session ends when the close completes.
        if (id_ == 0) {
            ws_.async_close(websocket::close_code::try_again_later,
                            [self = shared_from_this()](beast::error_code) {});
            return;
        }
        read();
    }

    void read() {
        ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            self->onRead(ec);
        });
    }

    void onRead(beast::error_code ec) {
        if (ec) {
            gone();
            return;
        }
        // After closeAfterSending() or gone() the id is 0, and a message that still arrives is
        // thrown away.
        if (id_) {
            std::lock_guard<std::mutex> lock(service_.mutex());
            if (!ws_.got_binary()) {
                // The format is binary; a text message is garbage like any other.
                static const std::uint8_t kGarbage[1] = {0};
                service_.receive(id_, kGarbage, 1);
            } else {
                // A flat_buffer holds the whole message in one contiguous piece, so a single
                // pointer and size cover it. The bytes must stay until receive() returns, hence
                // consume() comes after it.
                auto data = static_cast<const std::uint8_t*>(buffer_.cdata().data());
                service_.receive(id_, data, buffer_.size());
            }
        }
        buffer_.consume(buffer_.size());
        if (id_ && !closing_) read();
    }

    // Reports a lost connection at most once: a failed write and a failed read can both end here,
    // and the second finds id_ already 0.
    void gone() {
        if (id_ && !closing_) {
            std::lock_guard<std::mutex> lock(service_.mutex());
            service_.disconnected(id_);
        }
        id_ = 0;
    }

    // On the connection's thread: what the service handed over goes into the write queue.
    void flush() {
        std::vector<std::vector<std::uint8_t>> out;
        bool close = false;
        {
            std::lock_guard<std::mutex> lock(outMutex_);
            // Packets and close flag are taken under one lock, so everything sent before the close
            // request is in this batch. Clearing flushPosted_ here lets the next send() post
            // again.
            out.swap(outbox_);
            close = closeAsked_;
            flushPosted_ = false;
        }
        for (std::vector<std::uint8_t>& bytes : out) {
            if (closing_) break;
            if (queue_.size() > 256) {
                // A reader that does not keep up is not buffered for; the service hears of
                // it here, outside its own call that found out.
                ClientId id = id_;
                // This zeroes id_, which is why the id was copied first. With 257 packets waiting,
                // the next one leads here.
                closeAfterSending();
                {
                    std::lock_guard<std::mutex> lock(outMutex_);
                    closeAsked_ = true;
                    outbox_.clear();
                }
                // outMutex_ has been released by now. send() takes it while the service mutex is
                // held, so taking the two in the opposite order here could deadlock.
                std::lock_guard<std::mutex> lock(service_.mutex());
                service_.disconnected(id);
                return;
            }
            queue_.push_back(std::move(bytes));
        }
        if (!writing_) writeNext();
        if (close) closeAfterSending();
    }

    // Keeps a single write in progress, as the stream requires. The packet stays at the front of
    // the queue until its handler runs because the write refers to its bytes; appending to a deque
    // does not move them.
    void writeNext() {
        if (queue_.empty()) {
            writing_ = false;
            if (closing_) closeNow();
            return;
        }
        writing_ = true;
        ws_.async_write(boost::asio::buffer(queue_.front()),
                        [self = shared_from_this()](beast::error_code ec, std::size_t) {
                            self->queue_.pop_front();
                            if (ec) {
                                self->queue_.clear();
                                self->writing_ = false;
                                self->gone();
                                return;
                            }
                            self->writeNext();
                        });
    }

    void closeAfterSending() {
        if (closing_) return;
        closing_ = true;
        id_ = 0;  // the service has let it go
        // With a write in progress, writeNext() closes instead once the queue is empty.
        if (!writing_) closeNow();
    }

    void closeNow() {
        ws_.async_close(websocket::close_code::normal,
                        [self = shared_from_this()](beast::error_code) {});
    }

    websocket::stream<tcp::socket> ws_;
    Service& service_;
    beast::flat_buffer buffer_;
    std::deque<std::vector<std::uint8_t>> queue_;
    std::string address_;
    ClientId id_ = 0;
    bool writing_ = false, closing_ = false;
    std::mutex outMutex_;
    std::vector<std::vector<std::uint8_t>> outbox_;
    bool closeAsked_ = false, flushPosted_ = false;
};

}  // namespace

WsListener::WsListener(boost::asio::io_context& io,
                       std::vector<boost::asio::io_context*> connections, Service& service)
    : service_(service), acceptor_(io), connections_(std::move(connections)) {
    // accept() takes the index modulo the number of loops, so the list must not be empty.
    if (connections_.empty()) connections_.push_back(&io);
}

bool WsListener::start(std::uint16_t port, std::string& error) {
    boost::system::error_code ec;
    tcp::endpoint endpoint(tcp::v4(), port);
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec) acceptor_.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(boost::asio::socket_base::max_listen_connections, ec);
    if (ec) {
        error = "cannot listen on TCP port " + std::to_string(port) + ": " + ec.message();
        return false;
    }
    // Read back from the socket, so that port 0 yields the number the system chose.
    port_ = acceptor_.local_endpoint().port();
    accept();
    return true;
}

void WsListener::accept() {
    // The loop is chosen when the accept is set up. With 4 loops, successive accepts use 0, 1, 2,
    // 3 and then 0 again.
    boost::asio::io_context& home = *connections_[next_++ % connections_.size()];
    acceptor_.async_accept(home, [this](boost::system::error_code ec, tcp::socket socket) {
        // When the limit is reached the socket is simply destroyed with this handler, which closes
        // it; accepting goes on either way.
        if (!ec && handshaking < kMaxHandshaking) {
            auto session = std::make_shared<WsSession>(std::move(socket), service_);
            boost::asio::post(session->executor(), [session] { session->start(); });
        }
        accept();
    });
}

}  // namespace matchd

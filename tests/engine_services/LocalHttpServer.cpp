/*
 * Serves HTTP on a loopback port from its own threads: one accepts connections, and each accepted
 * connection gets a thread that reads a request head, asks the handler for a reply and sends it. A
 * waiting thread sleeps in poll on the read end of a pipe as well as on its socket, so the
 * destructor can wake it. The mutex guards the request count and the list of connection threads.
 */
#include "LocalHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace svc_test {

namespace {

const char* reasonFor(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        default:
            return "Status";
    }
}

bool sendAll(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        // One send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client
        // that has gone away into an error return; without it SIGPIPE would end the whole test
        // program.
        ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

LocalHttpServer::LocalHttpServer(Handler handler) : handler_(std::move(handler)) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname reads back below.
    addr.sin_port = 0;
    ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listenFd_, 16);
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    if (::pipe(wakeFds_) != 0) wakeFds_[0] = wakeFds_[1] = -1;
    // Started last, because the accept loop uses the listening socket and the pipe at once.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

LocalHttpServer::~LocalHttpServer() {
    stopping_.store(true);
    // The byte is never read back, so the pipe stays readable and wakes the acceptor and each
    // waiting connection thread, however many there are.
    if (wakeFds_[1] >= 0) {
        char c = 'x';
        (void)!::write(wakeFds_[1], &c, 1);
    }
    // The acceptor goes first: it alone adds to connections_, so once it has ended the list can be
    // walked without the lock.
    acceptor_.join();
    for (auto& t : connections_) t.join();
    ::close(listenFd_);
    ::close(wakeFds_[0]);
    ::close(wakeFds_[1]);
}

std::string LocalHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

bool LocalHttpServer::waitForRequests(int count, double seconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The count runs from the server's start, so a target already reached returns at once.
    return arrived_.wait_for(lock, std::chrono::duration<double>(seconds),
                             [&] { return requests_ >= count; });
}

int LocalHttpServer::requestCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

int LocalHttpServer::unusedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // The port is left at 0 for the kernel to choose. The socket never listens, so a connection to
    // the port is refused unless something else has taken it since.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

void LocalHttpServer::acceptLoop() {
    while (!stopping_.load()) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        // Looked at before the listening socket, so a stop wins over a connection that is waiting.
        if (fds[1].revents) break;
        if (!(fds[0].revents & POLLIN)) continue;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard<std::mutex> lock(mutex_);
        connections_.emplace_back([this, fd] { serve(fd); });
    }
}

void LocalHttpServer::serve(int fd) {
    // Keep-alive: answer requests on this connection until the client closes it.
    std::string buffer;
    char chunk[4096];
    for (;;) {
        std::size_t end;
        // Searching before reading lets a request that came in together with the previous one be
        // answered without another recv.
        while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
            pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
            ::poll(fds, 2, -1);
            if (fds[1].revents) {
                ::close(fd);
                return;
            }
            ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) {
                ::close(fd);
                return;
            }
            buffer.append(chunk, static_cast<std::size_t>(n));
        }
        // With "GET /a HTTP/1.1" and the blank line, end is 15 and the request is 19 bytes. The
        // spaces are at 3 and 6, so the path is the 2 characters from 4, "/a".
        std::string request = buffer.substr(0, end + 4);
        buffer.erase(0, end + 4);
        std::size_t sp1 = request.find(' ');
        std::size_t sp2 = request.find(' ', sp1 + 1);
        std::string path = request.substr(sp1 + 1, sp2 - sp1 - 1);
        // Called without the lock on this connection's thread, so a handler serving several
        // connections may run in parallel with itself.
        Reply reply = handler_(path, request);
        {
            // Counted after the handler returns and before anything is sent, so a waiter also
            // learns of requests that are left hanging.
            std::lock_guard<std::mutex> lock(mutex_);
            ++requests_;
        }
        arrived_.notify_all();

        if (reply.hang) {
            // Hold the connection open without a word until the server stops.
            pollfd wake{wakeFds_[0], POLLIN, 0};
            ::poll(&wake, 1, -1);
            ::close(fd);
            return;
        }
        std::string head =
            "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonFor(reply.status) + "\r\n";
        for (const auto& h : reply.headers) head += h + "\r\n";
        // Without a length, only the close tells the client where the body ends, so this
        // connection can't be used again.
        if (reply.noLength) {
            head += "Connection: close\r\n\r\n";
            if (sendAll(fd, head)) sendAll(fd, reply.body);
            ::close(fd);
            return;
        }
        head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n";
        if (!sendAll(fd, head) || !sendAll(fd, reply.body)) {
            ::close(fd);
            return;
        }
    }
}

}  // namespace svc_test

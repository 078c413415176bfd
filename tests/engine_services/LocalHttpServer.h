// A tiny HTTP/1.1 server on 127.0.0.1 for the HTTP client tests: one thread per connection,
// canned answers chosen by path, and a way to tell when a request has arrived.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace svc_test {

class LocalHttpServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
        std::vector<std::string> headers;  // extra "Name: value" lines
        bool hang = false;                 // read the request, never answer
        bool noLength = false;             // stream the body and close, no Content-Length
    };
    // Builds the reply from the path and the raw request text.
    using Handler = std::function<Reply(const std::string& path, const std::string& request)>;

    explicit LocalHttpServer(Handler handler);
    ~LocalHttpServer();

    int port() const { return port_; }
    std::string url(const std::string& path) const;
    // Blocks until `count` requests have arrived in all, or `seconds` pass; true when they did.
    bool waitForRequests(int count, double seconds);
    int requestCount();

    // A port on 127.0.0.1 with nothing listening (bound, then released).
    static int unusedPort();

private:
    void acceptLoop();
    void serve(int fd);

    Handler handler_;
    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    int requests_ = 0;
    std::vector<std::thread> connections_;
};

}  // namespace svc_test

// HTTP(S) GET off the main thread, with the completion handed back to the main thread at the
// start of the next frame. The terms agreement fetches its policy file through it; the
// platform calls destroyInstance() at quit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

struct HttpResponse {
    // The transfer itself worked (an answer arrived in full); a 404 still succeeds.
    bool succeeded = false;
    // The HTTP status, 0 when no answer arrived.
    long responseCode = 0;
    std::vector<std::uint8_t> body;
    // Why the transfer failed; empty when it succeeded.
    std::string errorText;
    std::string url;
};

struct HttpRequest {
    std::string url;  // http:// or https:// only
    // The whole transfer, connection included, must end within this many seconds.
    double timeoutSeconds = 10.0;
    std::vector<std::string> headers;  // "Name: value", no line breaks
    std::function<void(const HttpResponse&)> completion;
    // Certificates to trust instead of the system's bundle (tests with their own CA).
    std::string caFile;
};

class HttpClient {
public:
    // Largest body accepted; a longer answer fails the transfer instead of filling memory.
    static constexpr std::size_t kMaxBodyBytes = 4u << 20;
    static constexpr long kMaxRedirects = 5;

    static HttpClient* getInstance();
    // Cancels every pending request and joins the worker. Completions of requests that had
    // not been delivered to the main thread by then are never called, including those
    // already queued for the next frame. A later getInstance() starts a fresh client.
    static void destroyInstance();

    // Queues a GET. The completion runs on the main thread (through the Director's
    // scheduler), exactly once unless the client is destroyed first. A request that cannot
    // start (bad scheme, bad header) completes as a failure the same way.
    void send(HttpRequest request);

    // Requests sent whose completion has not been handed to the main thread yet.
    std::size_t getPendingCount() const;

    ~HttpClient();

private:
    HttpClient();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace eng

// The browser's back-end of the HTTP client: Emscripten's fetch, which runs on the page's one
// thread and calls back there, so no worker is needed; completions still wait for the start
// of the next frame, as with libcurl. The browser's own rules apply on top: its certificate
// store (a request's caFile is not used), its redirect handling, and CORS, so a cross-origin
// host must send Access-Control-Allow-Origin.
#include <emscripten/fetch.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>

#include "engine/net/HttpClient.h"
#include "engine/net/HttpRequestCheck.h"
#include "engine/scene/Director.h"
#include "engine/time/Scheduler.h"

namespace eng {

namespace {

HttpClient* gInstance = nullptr;

constexpr double kMaxTimeoutSeconds = 600.0;

std::string trimmed(const std::string& s) {
    std::size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    std::size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

}  // namespace

struct HttpClient::Impl {
    struct Job {
        HttpRequest request;
        std::vector<std::string> headerStrings;  // name, value, name, value ...
        std::vector<const char*> headerPointers;
        emscripten_fetch_t* fetch = nullptr;
    };

    Scheduler* scheduler = nullptr;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);
    std::size_t pending = 0;
    std::map<emscripten_fetch_t*, std::unique_ptr<Job>> running;

    void deliver(HttpRequest& request, HttpResponse response) {
        if (request.completion && scheduler) {
            scheduler->performFunctionInMainThread(
                [alive = alive, fn = std::move(request.completion), r = std::move(response)] {
                    if (alive->load()) fn(r);
                });
        }
        if (pending > 0) --pending;
    }

    void fail(HttpRequest& request, std::string why) {
        HttpResponse response;
        response.url = request.url;
        response.errorText = std::move(why);
        deliver(request, std::move(response));
    }

    // Both of fetch's callbacks end here, once per request.
    static void finished(emscripten_fetch_t* fetch) {
        if (!gInstance) {
            emscripten_fetch_close(fetch);
            return;
        }
        Impl& self = *gInstance->impl_;
        auto it = self.running.find(fetch);
        if (it == self.running.end()) {
            emscripten_fetch_close(fetch);
            return;
        }
        std::unique_ptr<Job> job = std::move(it->second);
        self.running.erase(it);
        HttpResponse response;
        response.url = job->request.url;
        response.responseCode = fetch->status;
        // A status of 0 means no answer arrived: a network error, a refused CORS check,
        // a certificate the browser does not trust, or the timeout.
        if (fetch->status == 0) {
            response.errorText = "no answer from the server";
            if (fetch->statusText[0])
                response.errorText += std::string(" (") + fetch->statusText + ")";
        } else if (fetch->numBytes > kMaxBodyBytes) {
            response.responseCode = 0;
            response.errorText = "the answer is larger than the client accepts";
        } else {
            response.succeeded = true;
            const auto* data = reinterpret_cast<const std::uint8_t*>(fetch->data);
            if (data && fetch->numBytes > 0)
                response.body.assign(data, data + static_cast<std::size_t>(fetch->numBytes));
        }
        emscripten_fetch_close(fetch);
        self.deliver(job->request, std::move(response));
    }

    void start(std::unique_ptr<Job> job) {
        HttpRequest& rq = job->request;
        for (const std::string& h : rq.headers) {
            std::size_t colon = h.find(':');
            if (colon == 0) {
                fail(rq, "malformed header");
                return;
            }
            job->headerStrings.push_back(trimmed(h.substr(0, colon)));
            job->headerStrings.push_back(trimmed(h.substr(colon + 1)));
        }
        for (const std::string& s : job->headerStrings) job->headerPointers.push_back(s.c_str());
        job->headerPointers.push_back(nullptr);

        double seconds = rq.timeoutSeconds;
        if (!std::isfinite(seconds) || seconds <= 0) seconds = 10.0;
        if (seconds > kMaxTimeoutSeconds) seconds = kMaxTimeoutSeconds;

        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        std::strcpy(attr.requestMethod, "GET");
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
        attr.timeoutMSecs = static_cast<unsigned long>(std::lround(seconds * 1000.0));
        attr.requestHeaders = job->headerPointers.data();
        attr.onsuccess = &Impl::finished;
        attr.onerror = &Impl::finished;
        emscripten_fetch_t* fetch = emscripten_fetch(&attr, rq.url.c_str());
        if (!fetch) {
            fail(rq, "cannot start the transfer");
            return;
        }
        job->fetch = fetch;
        running[fetch] = std::move(job);
    }
};

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {
    impl_->scheduler = Director::getInstance()->getScheduler();
}

HttpClient::~HttpClient() {
    impl_->alive->store(false);
    // Closing a transfer that is still open aborts it; its callbacks never come.
    for (auto& [fetch, job] : impl_->running) emscripten_fetch_close(fetch);
    impl_->running.clear();
}

HttpClient* HttpClient::getInstance() {
    if (!gInstance) gInstance = new HttpClient();
    return gInstance;
}

void HttpClient::destroyInstance() {
    HttpClient* old = gInstance;
    gInstance = nullptr;
    delete old;
}

void HttpClient::send(HttpRequest request) {
    ++impl_->pending;
    auto job = std::make_unique<Impl::Job>();
    job->request = std::move(request);
    std::string refusal = httpRequestRefusal(job->request);
    if (!refusal.empty()) {
        impl_->fail(job->request, std::move(refusal));
        return;
    }
    impl_->start(std::move(job));
}

std::size_t HttpClient::getPendingCount() const {
    return impl_->pending;
}

}  // namespace eng

// libcurl back-end of the HTTP client: one worker thread drives a multi handle, so any number
// of requests share it and a quit can interrupt a transfer that never answers.
#include "engine/net/HttpClient.h"

#include <curl/curl.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

#include "engine/net/HttpRequestCheck.h"
#include "engine/scene/Director.h"
#include "engine/time/Scheduler.h"

namespace eng {

namespace {

// Runs HTTP GETs on one worker thread and queues their results for the main thread. A request
// passes from send through the incoming queue to the worker, which sets it up in start, drives it
// in run and closes it in finish; refusals and failures also end in deliver. Only the incoming
// queue needs queueMutex, while the flags and the pending count are atomic and the active list
// belongs to the worker. Teardown must stop and join the worker before the multi handle is freed.
std::mutex gInstanceMutex;
HttpClient* gInstance = nullptr;
std::once_flag gCurlInit;

constexpr double kMaxTimeoutSeconds = 600.0;

}  // namespace

// State shared by the client and its worker; the worker holds a pointer to it, so it must outlive
// the thread.
struct HttpClient::Impl {
    // One request and all that curl points into while it runs. Curl keeps the addresses of the
    // job, its error buffer and its header list, so jobs live behind unique_ptr and never move in
    // memory.
    struct Job {
        HttpRequest request;
        CURL* easy = nullptr;
        curl_slist* headers = nullptr;
        std::vector<std::uint8_t> body;
        bool tooLarge = false;
        char error[CURL_ERROR_SIZE] = {};

        ~Job() {
            // The easy handle goes first because it still refers to the header list.
            if (easy) curl_easy_cleanup(easy);
            if (headers) curl_slist_free_all(headers);
        }
    };

    Scheduler* scheduler = nullptr;
    // Read by the completions queued on the main thread: once the client is gone they must
    // not reach code that may already be torn down.
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);

    CURLM* multi = nullptr;
    std::thread worker;
    std::atomic<bool> stopping{false};
    std::atomic<std::size_t> pending{0};

    // Guards incoming only.
    std::mutex queueMutex;
    std::vector<std::unique_ptr<Job>> incoming;

    // Worker-thread only.
    std::vector<std::unique_ptr<Job>> active;

    // Runs on the worker for each chunk received. A body of exactly 4194304 bytes passes; with
    // 4194000 held, a chunk of 1000 would make 4195000 and is refused.
    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
        auto* job = static_cast<Job*>(user);
        std::size_t n = size * count;
        if (job->body.size() + n > kMaxBodyBytes) {
            // The abort reaches finish as a plain write error, so this flag is what lets it report
            // the real reason.
            job->tooLarge = true;
            return 0;  // makes curl abort the transfer
        }
        job->body.insert(job->body.end(), data, data + n);
        return n;
    }

    // Takes the completion out of the request, so it is called at most once per request. Without a
    // completion the response is dropped, but the count still falls.
    void deliver(HttpRequest& request, HttpResponse response) {
        if (request.completion && scheduler) {
            scheduler->performFunctionInMainThread(
                [alive = alive, fn = std::move(request.completion), r = std::move(response)] {
                    // The lambda holds its own share of the flag, so this check works even after
                    // Impl is gone.
                    if (alive->load()) fn(r);
                });
        }
        // Lowered only after queuing, and pairs with the increment in send.
        pending.fetch_sub(1);
    }

    // Leaves succeeded false and responseCode 0, as no answer arrived.
    void fail(HttpRequest& request, std::string why) {
        HttpResponse response;
        response.url = request.url;
        response.errorText = std::move(why);
        deliver(request, std::move(response));
    }

    // Returns false (and delivers the failure) when curl refuses the set-up.
    bool start(std::unique_ptr<Job> job) {
        HttpRequest& rq = job->request;
        job->easy = curl_easy_init();
        if (!job->easy) {
            fail(rq, "cannot create a transfer");
            return false;
        }
        for (const auto& h : rq.headers) {
            curl_slist* grown = curl_slist_append(job->headers, h.c_str());
            // A failed append leaves the old list intact and still owned by the job, whose
            // destructor frees it.
            if (!grown) {
                fail(rq, "cannot add a header");
                return false;
            }
            job->headers = grown;
        }
        double seconds = rq.timeoutSeconds;
        // NaN would slip past the comparison with 0, hence the isfinite test. So 0, negative and
        // non-finite values become 10 s, 2.5 gives 2500 ms, and 3600 is capped to 600000 ms.
        if (!std::isfinite(seconds) || seconds <= 0) seconds = 10.0;
        if (seconds > kMaxTimeoutSeconds) seconds = kMaxTimeoutSeconds;
        auto ms = static_cast<long>(std::lround(seconds * 1000.0));

        CURL* e = job->easy;
        // The chain stops at the first option curl refuses, and the request then fails instead of
        // running with part of its limits missing.
        bool ok = curl_easy_setopt(e, CURLOPT_URL, rq.url.c_str()) == CURLE_OK &&
                  // Only web addresses: a redirect must not lead to file:// or another protocol.
                  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
                  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK &&
                  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
                  curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK &&
                  curl_easy_setopt(e, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
                  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
                  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, ms) == CURLE_OK &&
                  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, ms) == CURLE_OK &&
                  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
                  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
                  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE,
                                   static_cast<curl_off_t>(kMaxBodyBytes)) == CURLE_OK &&
                  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::onBody) == CURLE_OK &&
                  curl_easy_setopt(e, CURLOPT_WRITEDATA, job.get()) == CURLE_OK &&
                  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, job->error) == CURLE_OK &&
                  curl_easy_setopt(e, CURLOPT_USERAGENT, "Tilecrafter") == CURLE_OK &&
                  curl_easy_setopt(e, CURLOPT_PRIVATE, job.get()) == CURLE_OK;
        // Curl does not copy this list, so it stays with the job until the handle is cleaned up.
        if (ok && job->headers)
            ok = curl_easy_setopt(e, CURLOPT_HTTPHEADER, job->headers) == CURLE_OK;
        if (ok && !rq.caFile.empty()) {
            ok = curl_easy_setopt(e, CURLOPT_CAINFO, rq.caFile.c_str()) == CURLE_OK;
        }
        if (!ok || curl_multi_add_handle(multi, e) != CURLM_OK) {
            fail(rq, "cannot set up the transfer");
            return false;
        }
        // From here the job belongs to active until finish takes it out or run ends.
        active.push_back(std::move(job));
        return true;
    }

    // Ends one transfer on the worker. The job is found through the private pointer set in start,
    // then moved out of active, so it is freed on return, after its handle has left the multi.
    void finish(CURL* easy, CURLcode result) {
        Job* job = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, reinterpret_cast<char**>(&job));
        curl_multi_remove_handle(multi, easy);
        std::unique_ptr<Job> owned;
        for (auto it = active.begin(); it != active.end(); ++it) {
            if (it->get() == job) {
                owned = std::move(*it);
                active.erase(it);
                break;
            }
        }
        if (!owned) return;

        HttpResponse response;
        response.url = owned->request.url;
        // CURLE_OK means the transfer worked, whatever the HTTP status, so a 404 lands here with
        // its body.
        if (result == CURLE_OK) {
            response.succeeded = true;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.responseCode);
            response.body = std::move(owned->body);
        } else if (owned->tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
            response.errorText = "response body too large";
        } else {
            // The buffer holds curl's detailed message when it wrote one; otherwise the generic
            // text for the code is used.
            response.errorText = owned->error[0] ? owned->error : curl_easy_strerror(result);
        }
        deliver(owned->request, std::move(response));
    }

    // Worker loop: take new jobs, let curl progress, finish what is done, then sleep until there
    // is more to do.
    void run() {
        while (!stopping.load()) {
            std::vector<std::unique_ptr<Job>> fresh;
            {
                std::lock_guard<std::mutex> lock(queueMutex);
                // Swapping keeps the lock short, so send never waits for transfer set-up.
                fresh.swap(incoming);
            }
            for (auto& job : fresh) start(std::move(job));

            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                // The handle and result are read out before finish removes the handle, since msg
                // is not valid after that.
                if (msg->msg == CURLMSG_DONE) finish(msg->easy_handle, msg->data.result);
            }
            // Skips a poll of up to a second when the quit came during this pass.
            if (stopping.load()) break;
            // Wakes up early for socket activity, a new request or the quit.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        // Handles must leave the multi before the jobs clean them up. These requests end without a
        // completion.
        for (auto& job : active) curl_multi_remove_handle(multi, job->easy);
        active.clear();
    }
};

// The worker starts last because run uses the multi handle at once. If curl gives no multi handle,
// no thread starts and send fails each request.
HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {
    // Curl's global set-up runs once per process, even when a later client replaces this one.
    std::call_once(gCurlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    impl_->scheduler = Director::getInstance()->getScheduler();
    impl_->multi = curl_multi_init();
    if (impl_->multi) impl_->worker = std::thread([this] { impl_->run(); });
}

// The order matters: silence queued completions, raise stopping before the wake-up so the worker
// sees it on waking, join, and only then free the multi handle the worker was using.
HttpClient::~HttpClient() {
    impl_->alive->store(false);
    impl_->stopping.store(true);
    if (impl_->multi) curl_multi_wakeup(impl_->multi);
    if (impl_->worker.joinable()) impl_->worker.join();
    {
        std::lock_guard<std::mutex> lock(impl_->queueMutex);
        impl_->incoming.clear();
    }
    if (impl_->multi) curl_multi_cleanup(impl_->multi);
}

HttpClient* HttpClient::getInstance() {
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    if (!gInstance) gInstance = new HttpClient();
    return gInstance;
}

// The pointer is cleared under the lock but the client is deleted outside it, so joining the
// worker does not block getInstance.
void HttpClient::destroyInstance() {
    HttpClient* client = nullptr;
    {
        std::lock_guard<std::mutex> lock(gInstanceMutex);
        client = gInstance;
        gInstance = nullptr;
    }
    delete client;
}

void HttpClient::send(HttpRequest request) {
    // Counted before the checks, because a refusal also goes through deliver, which subtracts one.
    impl_->pending.fetch_add(1);
    std::string refusal = httpRequestRefusal(request);
    if (!refusal.empty()) {
        impl_->fail(request, std::move(refusal));
        return;
    }
    if (!impl_->multi) {
        impl_->fail(request, "HTTP is not available");
        return;
    }
    auto job = std::make_unique<Impl::Job>();
    job->request = std::move(request);
    {
        std::lock_guard<std::mutex> lock(impl_->queueMutex);
        impl_->incoming.push_back(std::move(job));
    }
    // Cuts the worker's poll short; a wake-up that comes just before the poll still makes it
    // return at once. Without it a new request could wait up to a second.
    curl_multi_wakeup(impl_->multi);
}

std::size_t HttpClient::getPendingCount() const {
    return impl_->pending.load();
}

}  // namespace eng

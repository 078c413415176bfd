/*
 * Workers, the caller among them, draw indices from one shared atomic counter until it passes the
 * count or a job throws.
 */
#include "core/Parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace tc::parallel {

int defaultThreadCount() {
    // hardware_concurrency may return 0 when the number is unknown.
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void forEach(int count, int threads, const std::function<void(int index)>& job) {
    if (count <= 0) return;
    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
    std::mutex failureLock;
    std::exception_ptr failure;
    auto work = [&] {
        for (int i; !stop.load() && (i = next++) < count;) {
            try {
                job(i);
            } catch (...) {
                std::lock_guard<std::mutex> lock(failureLock);
                // Exceptions from jobs already running after the first are dropped.
                if (!failure) failure = std::current_exception();
                stop = true;
            }
        }
    };
    // 8 threads for 3 jobs gives 2 helpers beside the caller; 0 threads gives none.
    const int helpers = std::clamp(threads, 1, count) - 1;
    std::vector<std::thread> pool;
    pool.reserve(static_cast<std::size_t>(helpers));
    for (int t = 0; t < helpers; ++t) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace tc::parallel

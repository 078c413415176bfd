/*
 * Checks a parallel loop that hands the indexes 0 to count - 1 to a job on a given number of
 * threads and returns once the work is over, so the tests can read their captured locals straight
 * afterwards. They cover complete and single execution, real concurrency, and how an exception
 * from a job reaches the caller.
 */
#include "core/Parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(Parallel, EveryIndexRunsExactlyOnce) {
    for (int threads : {1, 3, 8, 200}) {
        for (int count : {0, 1, 7, 1000}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(count) + " jobs");
            // Counters, not flags, so an index run twice fails as well as one never run.
            std::vector<std::atomic<int>> runs(static_cast<std::size_t>(count));
            tc::parallel::forEach(count, threads, [&](int i) { ++runs[std::size_t(i)]; });
            for (int i = 0; i < count; ++i) ASSERT_EQ(runs[std::size_t(i)].load(), 1) << i;
        }
    }
}

TEST(Parallel, JobsRunOnSeveralThreadsAtOnce) {
    // Each of the first two jobs waits for the other: one thread alone would never get past.
    std::mutex lock;
    std::condition_variable arrived;
    std::set<std::thread::id> ids;
    int waiting = 0;
    bool met = true;
    tc::parallel::forEach(2, 2, [&](int) {
        std::unique_lock<std::mutex> guard(lock);
        ids.insert(std::this_thread::get_id());
        ++waiting;
        arrived.notify_all();
        // Waiting releases the lock, which lets the other job in. The time limit turns a
        // single-threaded run into a failure instead of a hang, and "&& met" keeps the first job's
        // timeout from being overwritten by the second's success.
        met =
            arrived.wait_for(guard, std::chrono::seconds(20), [&] { return waiting == 2; }) && met;
    });
    EXPECT_TRUE(met);
    EXPECT_EQ(ids.size(), 2u);
}

TEST(Parallel, TheFirstFailureStopsFurtherJobsAndIsRethrown) {
    std::vector<int> ran;
    try {
        // With one thread the jobs run in index order, so a plain vector is enough and exactly 0
        // to 3 must have run.
        tc::parallel::forEach(10, 1, [&](int i) {
            ran.push_back(i);
            if (i == 3) throw std::runtime_error("stage 3 has no solution");
        });
        ADD_FAILURE() << "the failure was swallowed";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "stage 3 has no solution");
    }
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3}));

    std::atomic<int> started{0};
    EXPECT_THROW(tc::parallel::forEach(1000, 4,
                                       [&](int) {
                                           ++started;
                                           throw std::logic_error("every job fails");
                                       }),
                 std::logic_error);
    // Other threads may already have started jobs when the first one throws, so the exact count
    // varies and only stopping early is required.
    EXPECT_LT(started.load(), 1000);
}

}  // namespace

// The process-wide services: one instance however many threads ask first, and a fresh one
// after the harness resets the process state between tests.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/ProcessSingleton.h"
#include "core/SaidOnce.h"

namespace {

struct Counted {
    static std::atomic<int> made;
    static std::atomic<int> destroyed;
    int value = 0;
    Counted() { ++made; }
    ~Counted() { ++destroyed; }
};
std::atomic<int> Counted::made{0};
std::atomic<int> Counted::destroyed{0};

Counted* counted() {
    return tc::singleton::Slot<Counted>::get([] { return new Counted(); });
}

TEST(ProcessSingleton, FirstCallersOnManyThreadsShareOneInstanceUntilAReset) {
    int madeBefore = Counted::made;
    std::vector<Counted*> seen(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back([&seen, i] { seen[i] = counted(); });
    for (auto& t : threads) t.join();
    for (Counted* c : seen) EXPECT_EQ(c, seen[0]);
    EXPECT_EQ(Counted::made - madeBefore, 1);

    seen[0]->value = 42;
    int destroyedBefore = Counted::destroyed;
    tc::singleton::resetAll();
    EXPECT_EQ(Counted::destroyed - destroyedBefore, 1);
    EXPECT_EQ(counted()->value, 0);  // a new instance, not the old one's state
    EXPECT_EQ(Counted::made - madeBefore, 2);
}

TEST(SaidOnce, EachSubjectOncePerTopicUntilForgotten) {
    EXPECT_TRUE(tc::said::firstTime("missing asset", "a.png"));
    EXPECT_FALSE(tc::said::firstTime("missing asset", "a.png"));
    EXPECT_TRUE(tc::said::firstTime("failed save", "a.png"));
    tc::said::forgetAll();
    EXPECT_TRUE(tc::said::firstTime("missing asset", "a.png"));
}

}  // namespace

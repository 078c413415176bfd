// Timer semantics at 1/60 s frames: accumulated time with the remainder kept, first delays,
// one-shots, pausing, changes made from inside callbacks, and the main-thread queue.
#include <gmock/gmock.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#include "EngineFixture.h"
#include "engine/time/Scheduler.h"

namespace eng::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Drives a bare scheduler frame by frame and records on which frames callbacks fired.
class CoreScheduler : public ::testing::Test {
protected:
    // The frame number goes up before the update, so callbacks see frames counted from 1.
    void step(int n) {
        for (int i = 0; i < n; ++i) {
            ++frame_;
            s_.update(kFrame);
        }
    }
    // The vector is captured by reference and must outlive the timer. The frame number is read
    // when the callback fires, not when it is scheduled.
    Scheduler::Callback recordInto(std::vector<int>& frames) {
        return [this, &frames](float) { frames.push_back(frame_); };
    }

    Scheduler s_;
    int frame_ = 0;
    // Only their addresses matter, as the keys that timers are grouped under; the values are not
    // read.
    int a_ = 0, b_ = 0;  // two targets
};

// Lists the multiples of n up to and including last: everyNth(6, 20) gives 6, 12, 18.
std::vector<int> everyNth(int n, int last) {
    std::vector<int> out;
    for (int f = n; f <= last; f += n) out.push_back(f);
    return out;
}

TEST_F(CoreScheduler, RepeatingTimersFireOnExactFrameMultiples) {
    struct Case {
        float interval;
        int everyFrames;
    } cases[] = {{0.1f, 6}, {0.5f, 30}, {1.0f, 60}, {0.05f, 3}, {10.0f, 600}};
    for (const Case& c : cases) {
        Scheduler s;
        int frame = 0;
        std::vector<int> fired;
        s.schedule([&](float) { fired.push_back(frame); }, &a_, c.interval, false, "t");
        // The loop counter is the variable the callback captured, so each firing records the
        // current frame. 1200 frames are 20 s, long enough for the 10 s timer to fire twice, at
        // 600 and 1200, and for rounding drift in the short intervals to show up as a shifted
        // frame.
        for (frame = 1; frame <= 1200; ++frame) s.update(kFrame);
        EXPECT_THAT(fired, ElementsAreArray(everyNth(c.everyFrames, 1200))) << c.interval;
    }
}

TEST_F(CoreScheduler, AConditionMetBetweenTicksIsSeenAtTheNextTick) {
    // Becomes true at 3.05 s (frame 183); the 0.1 s tick sees it at 3.1 s (frame 186).
    int seenAt = -1;
    s_.schedule(
        [&](float) {
            if (seenAt < 0 && frame_ >= 183) seenAt = frame_;
        },
        &a_, 0.1f, false, "tick");
    step(240);
    EXPECT_EQ(seenAt, 186);
}

TEST_F(CoreScheduler, FirstDelayCountsFromSchedulingAndRepeatCountIsHonoured) {
    std::vector<int> delayed, counted, everyFrame;
    // Starting at frame 37 proves that delays count from the moment of scheduling: 1.0 s is 60
    // frames, so the first delayed firing is at 97, then one follows every 30 frames.
    step(37);
    s_.schedule(recordInto(delayed), &a_, 0.5f, Scheduler::kRepeatForever, 1.0f, false, "d");
    s_.schedule(recordInto(counted), &a_, 0.1f, 2, 0.0f, false, "c");  // 1 + 2 firings
    // A zero interval fires on every frame, and a repeat count of 3 means four firings in total:
    // frames 38 to 41.
    s_.schedule(recordInto(everyFrame), &b_, 0.0f, 3, 0.0f, false, "e");
    step(200);
    EXPECT_THAT(delayed, ElementsAre(97, 127, 157, 187, 217));
    EXPECT_THAT(counted, ElementsAre(43, 49, 55));
    EXPECT_THAT(everyFrame, ElementsAre(38, 39, 40, 41));
    EXPECT_FALSE(s_.isScheduled("c", &a_));
    EXPECT_TRUE(s_.isScheduled("d", &a_));
}

TEST_F(CoreScheduler, OneShotTimersFireOnce) {
    std::vector<int> quick, versus, nextFrame;
    // Shorter than one frame, so it is due on the first update. The 4.5 s timer below needs 4.5 x
    // 60 = 270 frames.
    s_.scheduleOnce(recordInto(quick), &a_, 0.01f, false, "host");
    s_.scheduleOnce(recordInto(versus), &a_, 4.5f, false, "ready");
    s_.scheduleOnce(recordInto(nextFrame), &b_, 0.0f, false, "now");
    step(600);
    EXPECT_THAT(quick, ElementsAre(1));
    EXPECT_THAT(versus, ElementsAre(270));
    EXPECT_THAT(nextFrame, ElementsAre(1));
    // One-shots remove themselves after firing; none is left behind to be cleaned up.
    EXPECT_EQ(s_.timerCount(), 0u);
}

TEST_F(CoreScheduler, CallbacksReceiveTheTimeTheyCover) {
    std::vector<float> got;
    // The first firing covers the 2.0 s delay and the one repeat covers the 0.5 s interval. The
    // per-frame update runs ahead of the timer, so each step adds two equal values to the list.
    s_.schedule([&](float dt) { got.push_back(dt); }, &a_, 0.5f, 1, 2.0f, false, "t");
    s_.scheduleUpdate([&](float dt) { got.push_back(dt); }, &b_, 0, false);
    s_.update(2.0f);
    s_.update(0.5f);
    EXPECT_THAT(got, ElementsAre(2.0f, 2.0f, 0.5f, 0.5f));
}

TEST_F(CoreScheduler, UnschedulingFromInsideCallbacksIsSafe) {
    std::vector<int> self, victim, killer;
    int calls = 0;
    s_.schedule(
        [&](float) {
            self.push_back(frame_);
            // The timer removes itself during its third firing, at frame 18, and must not fire
            // again in the remaining 42 frames.
            if (++calls == 3) s_.unschedule("self", &a_);
        },
        &a_, 0.1f, false, "self");
    // Both due on frame 6; the first removes the second before its turn.
    s_.schedule(
        [&](float) {
            killer.push_back(frame_);
            s_.unscheduleAllForTarget(&b_);
        },
        &a_, 0.1f, false, "killer");
    // Scheduled after the killer with the same interval, which is what puts its turn second on
    // frame 6.
    s_.schedule(recordInto(victim), &b_, 0.1f, false, "victim");
    step(60);
    EXPECT_THAT(self, ElementsAre(6, 12, 18));
    EXPECT_TRUE(victim.empty());
    EXPECT_EQ(killer.size(), 10u);
    EXPECT_FALSE(s_.isScheduled("self", &a_));
}

TEST_F(CoreScheduler, SchedulingFromInsideCallbacksStartsFromThatMoment) {
    std::vector<int> inner, replaced;
    // The outer timer fires at frame 6, so the inner one counts its six frames from there and
    // first fires at 12, not in the same step.
    s_.scheduleOnce([&](float) { s_.schedule(recordInto(inner), &b_, 0.1f, false, "inner"); }, &a_,
                    0.1f, false, "outer");
    // Re-scheduling its own key from its callback switches the timer to the new interval.
    s_.schedule(
        [&](float) {
            replaced.push_back(frame_);
            // The size check limits the switch to the first firing. From frame 6 the new interval
            // is 30 frames, giving 36 and 66.
            if (replaced.size() == 1) s_.schedule(recordInto(replaced), &a_, 0.5f, false, "self");
        },
        &a_, 0.1f, false, "self");
    step(72);
    EXPECT_THAT(inner, ElementsAre(12, 18, 24, 30, 36, 42, 48, 54, 60, 66, 72));
    EXPECT_THAT(replaced, ElementsAre(6, 36, 66));
}

TEST_F(CoreScheduler, PausedTargetsKeepTheirPlace) {
    std::vector<int> fired, updates;
    s_.schedule(recordInto(fired), &a_, 0.1f, false, "t");
    s_.scheduleUpdate([&](float) { updates.push_back(frame_); }, &a_, 0, false);
    step(3);
    s_.pauseTarget(&a_);
    step(100);
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(updates.size(), 3u);
    // Three of the six frames had passed before the pause. The 100 paused frames add nothing, so
    // three more complete the interval at frame 3 + 100 + 3 = 106.
    s_.resumeTarget(&a_);
    step(3);
    EXPECT_THAT(fired, ElementsAre(106));
    EXPECT_EQ(updates.size(), 6u);
}

TEST_F(CoreScheduler, PerFrameUpdatesRunByPriorityBeforeTimers) {
    std::vector<std::string> order;
    int c = 0;
    // Scheduled first yet expected last, since updates go before timers. Among updates the lower
    // priority number runs first, and equal priorities keep the order they were added: b0, then
    // c0.
    s_.schedule([&](float) { order.push_back("timer"); }, &c, 0.0f, false, "t");
    s_.scheduleUpdate([&](float) { order.push_back("b0"); }, &b_, 0, false);
    s_.scheduleUpdate([&](float) { order.push_back("a-5"); }, &a_, -5, false);
    s_.scheduleUpdate([&](float) { order.push_back("c0"); }, &c, 0, false);
    s_.update(kFrame);
    EXPECT_THAT(order, ElementsAre("a-5", "b0", "c0", "timer"));
    s_.unscheduleUpdate(&b_);
    EXPECT_FALSE(s_.isUpdateScheduled(&b_));
    order.clear();
    s_.update(kFrame);
    EXPECT_THAT(order, ElementsAre("a-5", "c0", "timer"));
}

TEST_F(CoreScheduler, LongFramesCatchUpAndBadFrameTimesCountAsZero) {
    int fired = 0;
    s_.schedule([&](float) { ++fired; }, &a_, 0.1f, false, "t");
    s_.update(0.35f);
    EXPECT_EQ(fired, 3);
    s_.update(0.05f);  // the kept 0.05 s remainder completes the fourth interval
    EXPECT_EQ(fired, 4);
    // None of these may reach the accumulated time: a NaN or infinity added there would stay for
    // good. The normal 0.1 s step afterwards shows that the timer still works.
    s_.update(-1.0f);
    s_.update(std::numeric_limits<float>::quiet_NaN());
    s_.update(std::numeric_limits<float>::infinity());
    EXPECT_EQ(fired, 4);
    s_.update(0.1f);
    EXPECT_EQ(fired, 5);
}

TEST_F(CoreScheduler, FunctionsFromOtherThreadsRunOnTheSteppingThreadInOrder) {
    const auto mainId = std::this_thread::get_id();
    constexpr int kThreads = 4, kEach = 500;
    std::vector<std::vector<int>> seen(kThreads);
    std::atomic<int> offMain{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is copied because the loop variable changes while the thread runs. The
        // rest is captured by reference, which holds because every thread is joined and the queue
        // is run before the test ends.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                s_.performFunctionInMainThread([&, t, i] {
                    if (std::this_thread::get_id() != mainId) ++offMain;
                    seen[t].push_back(i);
                });
        });
    }
    // Joining first guarantees that all 2000 functions are queued before the step, and that
    // nothing is still being added while the results are read.
    for (auto& th : threads) th.join();
    for (const auto& v : seen) EXPECT_TRUE(v.empty());  // nothing runs before the step
    s_.update(kFrame);
    EXPECT_EQ(offMain.load(), 0);
    for (const auto& v : seen) {
        ASSERT_EQ(v.size(), static_cast<std::size_t>(kEach));
        // Order is checked within each thread only; how the threads interleave is left open.
        for (int i = 0; i < kEach; ++i) EXPECT_EQ(v[i], i);
    }
    // A function queued while the queue runs waits for the next step.
    int later = 0;
    // The first update runs the outer function, which queues the inner one; the second update runs
    // that.
    s_.performFunctionInMainThread([&] { s_.performFunctionInMainThread([&] { ++later; }); });
    s_.update(kFrame);
    EXPECT_EQ(later, 0);
    s_.update(kFrame);
    EXPECT_EQ(later, 1);
}

// Through nodes: the paused state follows the running scene.
using CoreNodeTimers = EngineTest;

TEST_F(CoreNodeTimers, NodeTimersRunOnlyWhileInTheRunningScene) {
    Scene* scene = runScene();
    // Holds a reference of its own, so the node survives being removed from the scene.
    RefPtr<Node> node(Node::create());
    int fired = 0;
    node->schedule([&](float) { ++fired; }, 0.1f, "tick");
    frames(12);
    EXPECT_EQ(fired, 0);  // not in the scene yet
    scene->addChild(node.get());
    frames(12);
    EXPECT_EQ(fired, 2);
    // Without cleanup the timer stays registered but is paused, so the count remains at 2 until
    // the node is added back.
    node->removeFromParentAndCleanup(false);
    frames(12);
    EXPECT_EQ(fired, 2);
    EXPECT_TRUE(node->isScheduled("tick"));
    scene->addChild(node.get());
    frames(6);
    EXPECT_EQ(fired, 3);
    node->removeFromParent();  // with cleanup: gone for good
    EXPECT_FALSE(node->isScheduled("tick"));
}

}  // namespace
}  // namespace eng::test

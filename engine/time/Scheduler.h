// The frame clock's dispatcher: per-frame update targets, repeating and one-shot timers keyed
// by name per target, pausing of a target's timers, and work handed to the main thread from
// other threads (HTTP completions, host calls). The Director owns one and steps it each frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng {

class Scheduler {
public:
    using Callback = std::function<void(float)>;
    // A repeat count meaning "until unscheduled".
    static constexpr unsigned kRepeatForever = 0xFFFFFFFEu;

    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Fires `callback` every `interval` seconds (0: every frame) for the first time after
    // `delay` seconds (or after one interval when delay is 0), then `repeat` more times
    // (kRepeatForever: until unscheduled). Time counts from this call: a timer scheduled in
    // the middle of a frame step first sees the next frame's time. The callback receives the
    // time the firing covers. Re-scheduling a key of the same target replaces the timer.
    void schedule(Callback callback, const void* target, float interval, unsigned repeat,
                  float delay, bool paused, const std::string& key);
    void schedule(Callback callback, const void* target, float interval, bool paused,
                  const std::string& key) {
        schedule(std::move(callback), target, interval, kRepeatForever, 0.0f, paused, key);
    }
    // Fires once, `delay` seconds from now (the next frame when delay is 0).
    void scheduleOnce(Callback callback, const void* target, float delay, bool paused,
                      const std::string& key) {
        schedule(std::move(callback), target, 0.0f, 0, delay, paused, key);
    }
    void unschedule(const std::string& key, const void* target);
    bool isScheduled(const std::string& key, const void* target) const;

    // Whether a loop that sleeps while nothing moves must still wake for an update (every
    // Director::kIdlePollSeconds): Yes for one that reads what no event announces, such as
    // the wall clock; No for one that only reacts to what frames, events and work queued for
    // the main thread change, which runs on the frames that come for those anyway.
    enum class IdlePoll { Yes, No };
    // Calls `callback(dt)` once per frame before the timers; lower priority first, equal
    // priorities in the order they were scheduled. One per target; a second call replaces it.
    void scheduleUpdate(Callback callback, const void* target, int priority, bool paused,
                        IdlePoll poll = IdlePoll::Yes);
    void unscheduleUpdate(const void* target);
    bool isUpdateScheduled(const void* target) const;

    // Timers and the per-frame update of a target.
    void unscheduleAllForTarget(const void* target);
    void unscheduleAll();

    // A paused target keeps its timers where they stand; nothing of it advances.
    void pauseTarget(const void* target);
    void resumeTarget(const void* target);

    // One frame step: the main-thread queue first, then per-frame updates, then timers.
    // Negative or non-finite dt counts as 0.
    void update(float dt);

    // May be called from any thread; `fn` runs on the thread that calls update(), at the
    // start of the next step, in the order queued.
    void performFunctionInMainThread(std::function<void()> fn);
    // Runs what has been queued so far (the Director calls it before changing scenes).
    void runFunctionsQueuedForMainThread();
    // Drops queued functions without running them (engine reset).
    void clearFunctionsQueuedForMainThread();
    bool hasFunctionsQueuedForMainThread() const;
    // Called (on the queuing thread) each time a function is queued, so a platform that
    // sleeps between frames wakes to run it. Null: no hook.
    void setWakeHook(std::function<void()> hook);

    // For a loop that sleeps while nothing happens: seconds until the earliest live,
    // unpaused timer fires (0 for every-frame timers; infinity without timers), and whether
    // any unpaused per-frame update that asks to be polled is scheduled.
    double secondsUntilNextTimer() const;
    bool hasPolledUpdates() const;

    // How many timers are live (for tests and statistics).
    std::size_t timerCount() const;

private:
    struct Timer;
    struct UpdateEntry;
    struct TargetRecord;

    std::shared_ptr<TargetRecord> recordFor(const void* target);
    TargetRecord* findRecord(const void* target) const;
    void pruneRecord(const void* target);
    void mergePending();

    std::unordered_map<const void*, std::shared_ptr<TargetRecord>> targets_;
    std::vector<std::shared_ptr<Timer>> timers_;         // in scheduling order
    std::vector<std::shared_ptr<UpdateEntry>> updates_;  // by priority, then scheduling order
    // What was scheduled while a step was running; it joins after the step.
    std::vector<std::shared_ptr<Timer>> pendingTimers_;
    std::vector<std::shared_ptr<UpdateEntry>> pendingUpdates_;
    std::uint64_t nextSerial_ = 0;
    bool updating_ = false;
    bool needsCompact_ = false;

    mutable std::mutex queueMutex_;
    std::vector<std::function<void()>> queue_;
    std::function<void()> wakeHook_;
};

}  // namespace eng

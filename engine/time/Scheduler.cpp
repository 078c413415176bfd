// Frame-step dispatch of per-frame updates and named timers, and the main-thread queue.
#include "engine/time/Scheduler.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace eng {

namespace {
// Frame times arrive as floats; sums are compared with this slack so a 0.1 s timer fed
// 1/60 s frames fires on exactly every sixth frame.
constexpr double kTimeEpsilon = 1e-5;
// A single enormous step (a debugger pause) must not spin a short timer for ever.
constexpr int kMaxFiringsPerStep = 1000;
}  // namespace

// What one target has scheduled. Taking a timer or update out of here also breaks the pointer loop
// between it and the record, while timers_ and updates_ may still hold it, marked dead, until
// mergePending.
struct Scheduler::TargetRecord {
    // Holds for the target as a whole: schedule and scheduleUpdate overwrite it with their own
    // argument, which also affects what the target already had running.
    bool paused = false;
    std::vector<std::shared_ptr<Timer>> timers;
    std::shared_ptr<UpdateEntry> update;
};

struct Scheduler::Timer {
    const void* target = nullptr;
    std::string key;
    Callback callback;
    std::shared_ptr<TargetRecord> record;
    double interval = 0;
    double delay = 0;
    // The delay replaces the interval for the first firing: delay 1 and interval 0.5 fire at 1,
    // 1.5 and 2 seconds.
    bool useDelay = false;
    bool forever = true;
    unsigned repeat = 0;  // firings after the first
    unsigned fired = 0;
    double elapsed = 0;
    bool dead = false;
};

struct Scheduler::UpdateEntry {
    const void* target = nullptr;
    Callback callback;
    std::shared_ptr<TargetRecord> record;
    int priority = 0;
    bool polled = true;  // wakes a sleeping loop (IdlePoll::Yes)
    std::uint64_t serial = 0;
    bool dead = false;
};

Scheduler::Scheduler() = default;

Scheduler::~Scheduler() {
    unscheduleAll();
}

std::shared_ptr<Scheduler::TargetRecord> Scheduler::recordFor(const void* target) {
    auto& slot = targets_[target];
    if (!slot) slot = std::make_shared<TargetRecord>();
    return slot;
}

Scheduler::TargetRecord* Scheduler::findRecord(const void* target) const {
    auto it = targets_.find(target);
    return it == targets_.end() ? nullptr : it->second.get();
}

// Called after removals so that targets_ does not collect empty records. The paused flag is lost
// with the record.
void Scheduler::pruneRecord(const void* target) {
    auto it = targets_.find(target);
    if (it != targets_.end() && it->second->timers.empty() && !it->second->update)
        targets_.erase(it);
}

void Scheduler::schedule(Callback callback, const void* target, float interval, unsigned repeat,
                         float delay, bool paused, const std::string& key) {
    if (!callback) return;
    auto record = recordFor(target);
    record->paused = paused;
    for (auto& old : record->timers) {
        if (old->key == key) {
            old->dead = true;
            needsCompact_ = true;
        }
    }
    std::erase_if(record->timers, [](const auto& t) { return t->dead; });

    auto timer = std::make_shared<Timer>();
    timer->target = target;
    timer->key = key;
    timer->callback = std::move(callback);
    timer->record = record;
    // A zero, negative or non-finite interval becomes 0, which update treats as a timer for every
    // frame.
    timer->interval = std::isfinite(interval) && interval > 0 ? interval : 0.0;
    timer->delay = std::isfinite(delay) && delay > 0 ? delay : 0.0;
    timer->useDelay = timer->delay > 0;
    timer->forever = repeat == kRepeatForever;
    timer->repeat = repeat;
    record->timers.push_back(timer);
    (updating_ ? pendingTimers_ : timers_).push_back(std::move(timer));
}

void Scheduler::unschedule(const std::string& key, const void* target) {
    TargetRecord* record = findRecord(target);
    if (!record) return;
    for (auto& t : record->timers) {
        if (t->key == key) {
            t->dead = true;
            needsCompact_ = true;
        }
    }
    std::erase_if(record->timers, [](const auto& t) { return t->dead; });
    pruneRecord(target);
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const {
    const TargetRecord* record = findRecord(target);
    if (!record) return false;
    return std::any_of(record->timers.begin(), record->timers.end(),
                       [&](const auto& t) { return !t->dead && t->key == key; });
}

void Scheduler::scheduleUpdate(Callback callback, const void* target, int priority, bool paused,
                               IdlePoll poll) {
    if (!callback) return;
    auto record = recordFor(target);
    record->paused = paused;
    if (record->update) {
        record->update->dead = true;
        needsCompact_ = true;
    }
    auto entry = std::make_shared<UpdateEntry>();
    entry->target = target;
    entry->callback = std::move(callback);
    entry->record = record;
    entry->priority = priority;
    entry->polled = poll == IdlePoll::Yes;
    entry->serial = nextSerial_++;
    record->update = entry;
    if (updating_) {
        pendingUpdates_.push_back(std::move(entry));
    } else {
        // upper_bound keeps equal priorities in the order they were scheduled: a 0 added to 0, 0,
        // 5 goes in at index 2. Lower numbers run first.
        auto pos = std::upper_bound(
            updates_.begin(), updates_.end(), entry,
            [](const auto& a, const auto& b) { return a->priority < b->priority; });
        updates_.insert(pos, std::move(entry));
    }
}

void Scheduler::unscheduleUpdate(const void* target) {
    TargetRecord* record = findRecord(target);
    if (!record || !record->update) return;
    record->update->dead = true;
    record->update.reset();
    needsCompact_ = true;
    pruneRecord(target);
}

bool Scheduler::isUpdateScheduled(const void* target) const {
    const TargetRecord* record = findRecord(target);
    return record && record->update && !record->update->dead;
}

void Scheduler::unscheduleAllForTarget(const void* target) {
    TargetRecord* record = findRecord(target);
    if (!record) return;
    // timers_ shares these objects, so the mark is what stops them; clearing the record's list
    // alone would not.
    for (auto& t : record->timers) t->dead = true;
    record->timers.clear();
    if (record->update) record->update->dead = true;
    record->update.reset();
    needsCompact_ = true;
    pruneRecord(target);
}

void Scheduler::unscheduleAll() {
    for (auto& t : timers_) t->dead = true;
    for (auto& t : pendingTimers_) t->dead = true;
    for (auto& u : updates_) u->dead = true;
    for (auto& u : pendingUpdates_) u->dead = true;
    // Records and their timers point at each other; empty the records to let both go.
    for (auto& [target, record] : targets_) {
        record->timers.clear();
        record->update.reset();
    }
    targets_.clear();
    needsCompact_ = true;
    // During a step the lists are being walked, so the clean-up is left to the end of update.
    if (!updating_) mergePending();
}

void Scheduler::pauseTarget(const void* target) {
    // A target with nothing scheduled has no record and is ignored, so it cannot be paused in
    // advance; the paused argument of schedule does that.
    if (TargetRecord* record = findRecord(target)) record->paused = true;
}

void Scheduler::resumeTarget(const void* target) {
    if (TargetRecord* record = findRecord(target)) record->paused = false;
}

// Must run only while the lists are not being walked, as it erases and inserts entries.
void Scheduler::mergePending() {
    if (needsCompact_) {
        std::erase_if(timers_, [](const auto& t) { return t->dead; });
        std::erase_if(updates_, [](const auto& u) { return u->dead; });
        needsCompact_ = false;
    }
    for (auto& t : pendingTimers_)
        if (!t->dead) timers_.push_back(std::move(t));
    pendingTimers_.clear();
    for (auto& u : pendingUpdates_) {
        if (u->dead) continue;
        auto pos = std::upper_bound(
            updates_.begin(), updates_.end(), u,
            [](const auto& a, const auto& b) { return a->priority < b->priority; });
        updates_.insert(pos, std::move(u));
    }
    pendingUpdates_.clear();
}

void Scheduler::update(float frameDt) {
    // Comes before updating_ is set, so timers and updates that these functions schedule go
    // straight into the live lists and take part in this step.
    runFunctionsQueuedForMainThread();
    // A negative or non-finite step counts as 0: updates and every-frame timers still run, while
    // the other timers gain no time.
    const double dt = std::isfinite(frameDt) && frameDt > 0 ? frameDt : 0.0;

    mergePending();
    updating_ = true;

    // Indices, not iterators: callbacks may schedule (into the pending lists) or unschedule
    // (which only marks entries dead) while we walk.
    for (std::size_t i = 0; i < updates_.size(); ++i) {
        // The copy keeps the entry, and the callback being run, alive even if the callback
        // unschedules itself.
        std::shared_ptr<UpdateEntry> entry = updates_[i];
        if (entry->dead || entry->record->paused) continue;
        entry->callback(static_cast<float>(dt));
    }

    for (std::size_t i = 0; i < timers_.size(); ++i) {
        std::shared_ptr<Timer> timer = timers_[i];
        if (timer->dead || timer->record->paused) continue;
        timer->elapsed += dt;
        // One step can fire a timer repeatedly: interval 0.5 with 1.2 elapsed fires twice and
        // keeps 0.2 for the next step. Both flags are read again each time because the callback
        // may cancel or pause its own timer.
        for (int firings = 0; !timer->dead && !timer->record->paused; ++firings) {
            if (firings == kMaxFiringsPerStep) {
                // The backlog is dropped: a 0.001 s timer given a 5 s step fires 1000 times and
                // the other 4 s are forgotten.
                timer->elapsed = 0;
                break;
            }
            const bool inDelay = timer->useDelay && timer->fired == 0;
            const double need = inDelay ? timer->delay : timer->interval;
            float covered;
            if (need == 0) {
                // Every-frame timers fire once per step with the step's time.
                if (firings > 0) break;
                // May include time left from a delay: delay 1 with interval 0, reached at 1.2,
                // fires once, and the next step reports 0.2 plus its own time.
                covered = static_cast<float>(timer->elapsed);
                timer->elapsed = 0;
            } else {
                if (timer->elapsed + kTimeEpsilon < need) break;
                timer->elapsed -= need;
                covered = static_cast<float>(need);
            }
            ++timer->fired;
            const bool last = !timer->forever && timer->fired > timer->repeat;
            if (last) {
                // Mark first, so the callback may schedule the same key afresh.
                timer->dead = true;
                needsCompact_ = true;
                if (TargetRecord* rec = timer->record.get())
                    std::erase_if(rec->timers, [&](const auto& t) { return t == timer; });
            }
            timer->callback(covered);
            if (last) {
                // Done after the callback, so that a record the callback has scheduled into again
                // is not empty and stays.
                pruneRecord(timer->target);
                break;
            }
        }
    }

    updating_ = false;
    mergePending();
}

// Can be called from other threads, as queueMutex_ guards both the queue and the hook. An empty
// function is dropped here, because calling it later in update would throw.
void Scheduler::performFunctionInMainThread(std::function<void()> fn) {
    if (!fn) return;
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        queue_.push_back(std::move(fn));
        wake = wakeHook_;
    }
    // Called outside the lock, so a hook that calls back into the queue does not deadlock.
    if (wake) wake();
}

void Scheduler::setWakeHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(queueMutex_);
    wakeHook_ = std::move(hook);
}

bool Scheduler::hasFunctionsQueuedForMainThread() const {
    std::lock_guard<std::mutex> lock(queueMutex_);
    return !queue_.empty();
}

// Infinity means no timer is running, and 0 means one is due, as an every-frame timer is. Interval
// 0.5 with 0.2 elapsed gives just under 0.3. Updates and queued functions are not covered;
// hasPolledUpdates and hasFunctionsQueuedForMainThread report those.
double Scheduler::secondsUntilNextTimer() const {
    double soonest = std::numeric_limits<double>::infinity();
    auto consider = [&](const std::shared_ptr<Timer>& t) {
        if (t->dead || t->record->paused) return;
        const bool inDelay = t->useDelay && t->fired == 0;
        const double need = inDelay ? t->delay : t->interval;
        soonest = std::min(soonest, std::max(0.0, need - t->elapsed - kTimeEpsilon));
    };
    for (const auto& t : timers_) consider(t);
    for (const auto& t : pendingTimers_) consider(t);
    return soonest;
}

bool Scheduler::hasPolledUpdates() const {
    auto live = [](const std::shared_ptr<UpdateEntry>& u) {
        return u->polled && !u->dead && !u->record->paused;
    };
    return std::any_of(updates_.begin(), updates_.end(), live) ||
           std::any_of(pendingUpdates_.begin(), pendingUpdates_.end(), live);
}

void Scheduler::runFunctionsQueuedForMainThread() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        // Swapping empties the queue in one short lock, and the functions then run unlocked, so
        // they may queue more without deadlock.
        batch.swap(queue_);
    }
    // Functions queued by these run on the next step, not in this loop.
    for (auto& fn : batch) fn();
}

// Functions already swapped into a running batch are not recalled.
void Scheduler::clearFunctionsQueuedForMainThread() {
    std::lock_guard<std::mutex> lock(queueMutex_);
    queue_.clear();
}

// Counts from the records, since timers_ may still hold dead entries; updates are not included.
std::size_t Scheduler::timerCount() const {
    std::size_t n = 0;
    for (const auto& [target, record] : targets_) n += record->timers.size();
    return n;
}

}  // namespace eng

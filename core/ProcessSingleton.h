// The process-wide services of the game (the game state, the progress, the text tables ...)
// are created on first use from whichever thread asks first and live until the process
// ends. Tests run many games in one process, so every such service is made through a slot
// here, which lets a test harness throw all of them away between tests (`resetAll`) and
// have the next caller build a fresh one. A running game never calls `resetAll`.
#pragma once

#include <atomic>
#include <mutex>

namespace tc::singleton {

using Destroy = void (*)();
// Has the next resetAll call `destroy`: for a service that keeps its instance its own way.
void onReset(Destroy destroy);

// Destroys every service made through a Slot or named to onReset, the newest first, so that
// one made from another's constructor goes before the one it depends on.
void resetAll();

// One service's instance.
template <class T>
class Slot {
public:
    // The instance, made with `make()` (a T* owned by the slot) on the first call. Safe from
    // any thread: two first callers get the same instance.
    template <class Make>
    static T* get(Make&& make) {
        T* current = instance().load(std::memory_order_acquire);
        if (current) return current;
        std::lock_guard<std::mutex> lock(mutex());
        current = instance().load(std::memory_order_relaxed);
        if (!current) {
            current = make();
            instance().store(current, std::memory_order_release);
            onReset(&destroy);
        }
        return current;
    }

private:
    static void destroy() {
        T* gone = instance().exchange(nullptr, std::memory_order_acq_rel);
        delete gone;
    }
    static std::atomic<T*>& instance() {
        static std::atomic<T*> slot{nullptr};
        return slot;
    }
    static std::mutex& mutex() {
        static std::mutex lock;
        return lock;
    }
};

}  // namespace tc::singleton

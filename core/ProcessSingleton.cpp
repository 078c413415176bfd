/*
 * Keeps one locked list of destroy functions, which resetAll empties and runs from last to first.
 */
#include "core/ProcessSingleton.h"

#include <vector>

namespace tc::singleton {

namespace {
std::mutex& registryMutex() {
    static std::mutex lock;
    return lock;
}
std::vector<Destroy>& registry() {
    static std::vector<Destroy> list;
    return list;
}
}  // namespace

void onReset(Destroy destroy) {
    std::lock_guard<std::mutex> lock(registryMutex());
    registry().push_back(destroy);
}

void resetAll() {
    std::vector<Destroy> list;
    {
        std::lock_guard<std::mutex> lock(registryMutex());
        // Taken out under the lock but run after it is released, so a destroy function may call
        // onReset without deadlocking.
        list.swap(registry());
    }
    for (auto it = list.rbegin(); it != list.rend(); ++it) (*it)();
}

}  // namespace tc::singleton

/*
 * Hands out one shared instance, built on first request.
 */
#include "game/app/SafeareaManager.h"

namespace tc {

SafeareaManager* SafeareaManager::getInstance() {
    // Never deleted here, so static destructors can still use it.
    static SafeareaManager* instance = new SafeareaManager();
    return instance;
}

}  // namespace tc

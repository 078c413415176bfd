/*
 * Gets the shared manager from a singleton slot, supplying its maker lambda.
 */
#include "game/ui/SafeareaManager.h"

#include "core/ProcessSingleton.h"

namespace tc {

SafeareaManager* SafeareaManager::getInstance() {
    return singleton::Slot<SafeareaManager>::get([] { return new SafeareaManager(); });
}

}  // namespace tc

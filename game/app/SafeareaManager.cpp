#include "game/app/SafeareaManager.h"

SafeareaManager* SafeareaManager::getInstance() {
    static SafeareaManager* instance = new SafeareaManager();
    return instance;
}

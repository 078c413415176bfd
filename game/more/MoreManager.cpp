#include "game/more/MoreManager.h"

#include <cstdlib>
#include <ctime>

namespace tc {

MoreManager* MoreManager::getInstance() {
    static MoreManager* instance = new MoreManager();
    return instance;
}

bool MoreManager::isMoreViewOk() {
    MoreManager* more = getInstance();
    if (more->asked_) return more->catalogueReady_;
    more->asked_ = true;
    if (!more->catalogueReady_) return false;
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    return std::rand() % 100 < more->displayRate_;
}

}  // namespace tc

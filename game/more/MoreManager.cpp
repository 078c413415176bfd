/*
 * Keeps one process-wide instance whose asked_ flag separates the first question from later ones.
 */
#include "game/more/MoreManager.h"

#include <cstdlib>
#include <ctime>

#include "core/ProcessSingleton.h"

namespace tc {

MoreManager* MoreManager::getInstance() {
    return singleton::Slot<MoreManager>::get([] { return new MoreManager(); });
}

bool MoreManager::isMoreViewOk() {
    MoreManager* more = getInstance();
    if (more->asked_) return more->catalogueReady_;
    more->asked_ = true;
    if (!more->catalogueReady_) return false;
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    // The remainder runs from 0 to 99, so a rate of 0 never passes.
    return std::rand() % 100 < more->displayRate_;
}

}  // namespace tc

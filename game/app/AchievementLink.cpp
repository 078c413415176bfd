/*
 * Gives a player two callbacks that forward its achievement reports, arguments unchanged, to the
 * adapter.
 */
#include "game/app/AchievementLink.h"

#include "game/bridge/Adapter.h"
#include "game/persist/PlayerInfo.h"

namespace tc {

// The callbacks capture nothing and look the adapter up at each report, so linking itself never
// touches it.
void linkAchievementsToHost(PlayerInfo& player) {
    player.setAchievementReport(
        {[](int code, const char* id) { Adapter::getInstance()->send(code, id); },
         [](int code, const char* id, int value) {
             Adapter::getInstance()->send(code, id, value);
         }});
}

}  // namespace tc

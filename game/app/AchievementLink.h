// The progress knows nothing of the host: the app hands its achievement reports to the
// host bridge, as the unlock (text form) and progress (text and number form) messages.
#pragma once

namespace tc {

class PlayerInfo;

void linkAchievementsToHost(PlayerInfo& player);

}  // namespace tc

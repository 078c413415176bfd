// The screens that a screen lower in the game's order leads to: the versus screen and the
// cross-promotion screen back to the main menu, the choice dialog to the menu or the stage
// list, the result popup to the menu or the next stage, the stage list into a stage, the
// terms screen on to the logo screen. They name the
// screen here and the app builds it (game/app/Screens.cpp), so no screen includes
// one above it. Each returns a new scene, or null when it cannot be made.
#pragma once

namespace eng {
class Scene;
}

namespace tc::screens {

eng::Scene* mainMenu();
eng::Scene* stageList();
// The puzzle screen for the game state's mode and the progress's current level.
eng::Scene* puzzle();
eng::Scene* intro();

}  // namespace tc::screens

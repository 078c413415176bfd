// The screens that a screen lower in the game's order leads to: the versus screen and the
// cross-promotion screen back to the main menu, the choice dialog to the menu or the stage
// list, the result popup to the menu or the next stage, the stage list into a stage, the
// terms screen on to the logo screen. They name the screen here and the app, the one place
// that knows every screen, hands over how to build each at launch (game/app/AppLinks.h), so
// no screen includes one above it and nothing below the app needs the app to link.
#pragma once

namespace eng {
class Scene;
}

namespace tc::screens {

struct Makers {
    eng::Scene* (*mainMenu)() = nullptr;
    eng::Scene* (*stageList)() = nullptr;
    // The puzzle screen for the game state's mode and the progress's current level.
    eng::Scene* (*puzzle)() = nullptr;
    eng::Scene* (*intro)() = nullptr;
};

// Kept for the life of the process: the same for every run, so not reset between tests.
void setMakers(const Makers& makers);

// Each returns a new scene, or null when it cannot be made or the app has given no maker.
eng::Scene* mainMenu();
eng::Scene* stageList();
eng::Scene* puzzle();
eng::Scene* intro();

}  // namespace tc::screens

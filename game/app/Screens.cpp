// Builds the screens that the lower screens name through the factory: the app is the one
// place that knows them all.
#include "game/ui/ScreenFactory.h"

#include "game/app/IntroScene.h"
#include "game/menus/MainLayer.h"
#include "game/menus/StageScene.h"
#include "game/puzzle/GameScene.h"

namespace tc::screens {

eng::Scene* mainMenu() {
    return MainLayer::createScene();
}

eng::Scene* stageList() {
    return StageScene::scene();
}

eng::Scene* puzzle() {
    return GameScene::scene();
}

eng::Scene* intro() {
    return IntroScene::createScene();
}

}  // namespace tc::screens

#include "game/app/AppLinks.h"

#include "game/app/HostWork.h"
#include "game/app/IntroScene.h"
#include "game/bridge/Adapter.h"
#include "game/bridge/MessageCodes.h"
#include "game/menus/MainLayer.h"
#include "game/menus/StageScene.h"
#include "game/puzzle/GameScene.h"
#include "game/state/GameManager.h"
#include "game/ui/ScreenFactory.h"

namespace tc {

namespace {

// Whichever screen leaves a match (or asks for the next one), a ready the host sent for it
// is void from now on.
void noteSent(int code) {
    if (code == msg::out::kLeaveMatch || code == msg::out::kRematch)
        GameManager::getInstance()->leaveMatch();
}

}  // namespace

void installAppLinks() {
    screens::Makers makers;
    makers.mainMenu = &MainLayer::createScene;
    makers.stageList = &StageScene::scene;
    makers.puzzle = &GameScene::scene;
    makers.intro = &IntroScene::createScene;
    screens::setMakers(makers);
    Adapter::setHostWork({&host_work::startMatch, &host_work::showInvitation});
    Adapter::setSentWatch(&noteSent);
}

}  // namespace tc

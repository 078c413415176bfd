#include "game/app/HostWork.h"

#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "game/bridge/Adapter.h"
#include "game/bridge/PopupTags.h"
#include "game/consent/AgreeLayer.h"
#include "game/popups/ChoicePopup.h"
#include "game/puzzle/GameScene.h"
#include "game/state/GameManager.h"

namespace tc::host_work {

namespace {

// The scene host work may act on: null before the first scene and while the terms screen
// is up.
eng::Scene* sceneForHostWork() {
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (!scene) return nullptr;
    for (eng::Node* child : scene->getChildren())
        if (dynamic_cast<AgreeLayer*>(child)) return nullptr;
    return scene;
}

}  // namespace

void startMatch() {
    if (!sceneForHostWork()) return;
    GameManager* game = GameManager::getInstance();
    // This order is part of the contract: the new screen must never see a stale win, finish
    // flag or opponent progress. The host's ready is not touched here: one that came after
    // the host's start call is this match's (the versus screen remembers it); one of an
    // earlier match was forgotten when that match was left or the start was called.
    game->setNetwork(true);
    game->setEnemyStep(0);
    game->resetStatus();
    game->setGameFinish(false);
    game->setWin(false);
    game->setGameMode(0);
    if (eng::Scene* match = GameScene::scene()) eng::Director::getInstance()->replaceScene(match);
}

void showInvitation() {
    eng::Scene* scene = sceneForHostWork();
    if (!scene || GameManager::getInstance()->isNetwork()) return;
    ChoicePopup* dialog = ChoicePopup::create();
    if (!dialog) return;
    dialog->setType(ChoicePopup::POPUP_INVITE);
    // One invitation at a time: the newest inviter is the one a yes accepts.
    if (eng::Node* older = scene->getChildByTag(Adapter::kInviteTag)) older->removeFromParent();
    scene->addChild(dialog, popup_tag::kZOrder, Adapter::kInviteTag);
}

}  // namespace tc::host_work

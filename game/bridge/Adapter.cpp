#include "game/bridge/Adapter.h"

#include <cstring>

#include "core/ProcessSingleton.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "game/bridge/HostLink.h"
#include "game/bridge/MessageCodes.h"
#include "game/bridge/PopupTags.h"
#include "game/consent/AgreeLayer.h"
#include "game/dialogs/ChoicePopup.h"
#include "game/match/GameManager.h"
#include "game/puzzle/GameScene.h"

namespace tc {

namespace {

constexpr int kStorePageAsked = msg::out::kOpenStorePage;
constexpr int kStorePageSent = msg::out::kStorePageToHost;

// Hosts receive texts as C strings; a missing text travels as an empty one rather than a
// null the host would have to guard against.
const char* orEmpty(const char* text) {
    return text ? text : "";
}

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

Adapter* Adapter::getInstance() {
    return singleton::Slot<Adapter>::get([] { return new Adapter(); });
}

bool Adapter::offers(int code) const {
    HostLink* link = HostLink::current();
    return !link || link->offers(code);
}

void Adapter::send(int code) {
    // Whichever screen leaves a match (or asks for the next one), a ready the host sent for
    // it is void from now on.
    if (code == msg::out::kLeaveMatch || code == msg::out::kRematch)
        GameManager::getInstance()->leaveMatch();
    if (HostLink* link = HostLink::current()) link->sendData(code);
}

void Adapter::send(int code, int first, int second) {
    if (HostLink* link = HostLink::current()) link->sendData(code, first, second);
}

void Adapter::send(int code, const char* text) {
    if (code == kStorePageAsked) code = kStorePageSent;
    if (HostLink* link = HostLink::current()) link->sendData(code, orEmpty(text));
}

void Adapter::send(int code, const char* text, int value) {
    if (HostLink* link = HostLink::current()) link->sendData(code, orEmpty(text), value);
}

void Adapter::send(int code, const char* category, const char* action, const char* label) {
    if (HostLink* link = HostLink::current())
        link->sendData(code, orEmpty(category), orEmpty(action), orEmpty(label));
}

void Adapter::send(int code, const unsigned char* bytes) {
    if (!bytes) return;
    unsigned char copy[4];
    std::memcpy(copy, bytes, sizeof copy);
    if (HostLink* link = HostLink::current()) link->sendData(code, copy);
}

void Adapter::ump_consentRequest() {
    if (HostLink* link = HostLink::current()) link->ump_consentRequest();
}

void Adapter::ump_showPrivacyOptions() {
    if (HostLink* link = HostLink::current()) link->ump_showPrivacyOptions();
}

bool Adapter::ump_getConsentOn() {
    HostLink* link = HostLink::current();
    return link && link->ump_getConsentOn();
}

bool Adapter::ump_getConsentProcessEnd() {
    HostLink* link = HostLink::current();
    return link && link->ump_getConsentProcessEnd();
}

void Adapter::gameStart(float) {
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

void Adapter::showInvitePopup(float) {
    eng::Scene* scene = sceneForHostWork();
    if (!scene || GameManager::getInstance()->isNetwork()) return;
    ChoicePopup* dialog = ChoicePopup::create();
    if (!dialog) return;
    dialog->setType(ChoicePopup::POPUP_INVITE);
    // One invitation at a time: the newest inviter is the one a yes accepts.
    if (eng::Node* older = scene->getChildByTag(kInviteTag)) older->removeFromParent();
    scene->addChild(dialog, popup_tag::kZOrder, kInviteTag);
}

}  // namespace tc

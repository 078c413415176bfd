#include "game/popups/GameStartPopup.h"

#include <cstdio>
#include <string>

#include "engine/action/ActionEase.h"
#include "engine/action/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "game/bridge/Adapter.h"
#include "game/bridge/MessageCodes.h"
#include "game/persist/PlayerInfo.h"
#include "game/state/GameManager.h"
#include "game/ui/Captions.h"
#include "game/ui/ScreenFactory.h"
#include "game/ui/popup/Dimmer.h"

namespace tc {

namespace {

constexpr float kLabelFontSize = 18;
constexpr float kFlagScale = 1.5f;
constexpr float kFlagMoveTime = 0.5f;
constexpr float kFlagEaseRate = 0.3f;
constexpr float kRowY = 370;
constexpr const char* kReadyCheckKey = "versus_ready_check";
constexpr const char* kDecidedCheckKey = "versus_decided_check";

// Shows at once after `delay`, then moves by `lift` in 0.05 s (names and records).
eng::FiniteTimeAction* appearAndLift(float delay, eng::Vec2 lift) {
    return eng::Sequence::create(eng::DelayTime::create(delay), eng::FadeTo::create(0, 255),
                                 eng::MoveBy::create(0.05f, lift));
}

// A flag that slides in past its place and settles back. A country without a picture
// simply has no flag here.
void addFlag(eng::Node* parent, const char* country, float fromX, float overX, float toX) {
    char path[32];
    std::snprintf(path, sizeof path, "flag_m/%s.png", country);
    eng::Sprite* flag = eng::Sprite::create(path);
    if (!flag) return;
    flag->setScale(kFlagScale);
    flag->setPosition({fromX, 400});
    parent->addChild(flag, 5);
    flag->runAction(eng::Sequence::create(
        eng::EaseOut::create(eng::MoveTo::create(kFlagMoveTime, {overX, 400}), kFlagEaseRate),
        eng::EaseIn::create(eng::MoveTo::create(kFlagMoveTime, {toX, 400}), kFlagEaseRate)));
}

void addHidden(eng::Node* parent, eng::Node* node, eng::Vec2 at, eng::FiniteTimeAction* action) {
    if (!node) return;
    node->setPosition(at);
    node->setOpacity(0);
    parent->addChild(node);
    if (action) node->runAction(action);
}

// One player's record row: the win and loss marks with their counts beside them.
void addRecord(eng::Node* parent, float x, int wins, int losses) {
    const eng::Vec2 down{0, -25};
    auto count = [](int value) {
        eng::Label* label =
            eng::Label::createWithSystemFont(std::to_string(value), "", kLabelFontSize);
        if (label) label->setAnchorPoint({0, 0.5f});
        return label;
    };
    addHidden(parent, eng::Sprite::createWithSpriteFrameName("multi_w.png"), {x, kRowY},
              appearAndLift(1.1f, down));
    addHidden(parent, count(wins), {x + 15, kRowY}, appearAndLift(1.1f, down));
    addHidden(parent, eng::Sprite::createWithSpriteFrameName("multi_l.png"), {x + 56, kRowY},
              appearAndLift(1.1f, down));
    addHidden(parent, count(losses), {x + 64, kRowY}, appearAndLift(1.1f, down));
}

}  // namespace

GameStartPopup* GameStartPopup::create() {
    return eng::createAutoreleased<GameStartPopup>();
}

bool GameStartPopup::init() {
    if (!CsLayer::init()) return false;
    GameManager* game = GameManager::getInstance();
    PlayerInfo* player = PlayerInfo::getInstance();

    if (!addDimmer(this)) return false;

    addFlag(this, game->getMyNationalCode(), -120, 188, 100);
    addFlag(this, game->getEnemyNationalCode(), 600, 292, 380);

    addHidden(this, eng::Sprite::createWithSpriteFrameName("multi_vs.png"), {240, 400},
              eng::Sequence::create(eng::DelayTime::create(0.5f), eng::FadeTo::create(0, 255)));

    const eng::Vec2 up{0, 25};
    addHidden(this, eng::Label::createWithSystemFont("Me", "", kLabelFontSize), {100, 430},
              appearAndLift(1.0f, up));
    addHidden(this, eng::Label::createWithSystemFont(game->getEnemyName(), "", kLabelFontSize),
              {380, 430}, appearAndLift(1.0f, up));

    addRecord(this, 60, player->getWinCount(), player->getLoseCount());
    addRecord(this, 340, game->getEnemyWinCount(), game->getEnemyLoseCount());

    // The ready check is started by sendReadyForGame itself: scheduled on its own for the
    // same moment it could run first and close the screen before the host ever heard 7.
    scheduleOnce([this](float dt) { sendReadyForGame(dt); }, kReadyDelay, "versus_ready");
    scheduleOnce([this](float dt) { showCancelBtn(dt); }, kCancelDelay, "versus_cancel");
    schedule([this](float dt) { checkMatchDecided(dt); }, kReadyCheckInterval, kDecidedCheckKey);
    return true;
}

void GameStartPopup::onEnter() {
    CsLayer::onEnter();
    addInputListeners(kNoKeyListener);
}

void GameStartPopup::sendReadyForGame(float) {
    Adapter::getInstance()->send(msg::out::kReady);
    schedule([this](float dt) { checkReadyForStart(dt); }, kReadyCheckInterval, kReadyCheckKey);
    // A ready that came early closes the screen now, at 4.5 s, not a check later.
    checkReadyForStart(0);
}

void GameStartPopup::checkReadyForStart(float) {
    GameManager* game = GameManager::getInstance();
    if (!game->isReadyForStart()) return;
    // From here on the match counts: leaving it without a result is a loss.
    PlayerInfo::getInstance()->setAFK(true);
    game->setReadyForStart(false);
    unschedule(kReadyCheckKey);
    unschedule(kDecidedCheckKey);
    removeFromParent();
}

void GameStartPopup::checkMatchDecided(float) {
    GameManager* game = GameManager::getInstance();
    if (!game->isGameFinish()) return;
    // The outcome is known before the race began: the puzzle screen shows it as soon as this
    // screen is gone. Whatever ready the host still sends belongs to this match.
    game->leaveMatch();
    unscheduleAllCallbacks();
    removeFromParent();
}

void GameStartPopup::showCancelBtn(float) {
    eng::Sprite* cancel = eng::Sprite::createWithSpriteFrameName("multi_cancel.png");
    if (!cancel) return;
    cancel->setPosition({240, 270});
    captions::dress(cancel, "multi_cancel.png");
    addChild(cancel);
    _touchObjects[cancel] = kCancelId;
}

void GameStartPopup::callback_btn(int id) {
    if (id != kCancelId) return;
    Adapter::getInstance()->send(msg::out::kLeaveMatch);
    GameManager::getInstance()->leaveMatch();
    if (eng::Scene* menu = screens::mainMenu()) eng::Director::getInstance()->replaceScene(menu);
}

}  // namespace tc

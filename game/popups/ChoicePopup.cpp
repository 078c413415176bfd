/*
 * Puts a question with yes and no buttons over a screen and carries out the answer. The caller
 * creates the dialog and then calls setType, which fills in the text and fixes what yes will do. A
 * lifted touch reaches callback_btn(int), which closes the dialog or passes the id on to the
 * overload that acts on type and id together. Leaving a match takes a short wait, and leaving_
 * blocks presses, the back key and both callbacks from then on. The advertisement messages sent in
 * init are reversed in close_popup and onExit.
 */
#include "game/popups/ChoicePopup.h"

#include <cstdio>
#include <optional>
#include <string>

#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/NineSliceSprite.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatch.h"
#include "game/bridge/Adapter.h"
#include "game/bridge/MessageCodes.h"
#include "game/more/MoreManager.h"
#include "game/more/MoreScene.h"
#include "game/persist/PlayerInfo.h"
#include "game/sound/SoundManager.h"
#include "game/state/GameManager.h"
#include "game/text/StringUtil.h"
#include "game/ui/Captions.h"
#include "game/ui/ScreenFactory.h"

namespace tc {

namespace {

constexpr int kFixedKeyPriority = 2;
constexpr const char* kPlaceholder = "load fail";
constexpr const char* kLeaveMatchTimer = "choice_goto_main";

void send(int code) {
    Adapter::getInstance()->send(code);
}

// Leaves the running scene for `next` at once; a screen that could not be built leaves the
// player where they are.
void replaceWith(eng::Scene* next) {
    if (next) eng::Director::getInstance()->replaceScene(next);
}

}  // namespace

ChoicePopup* ChoicePopup::create() {
    return eng::createAutoreleased<ChoicePopup>();
}

bool ChoicePopup::init() {
    if (!PopupLayer::init()) return false;
    addDimmer();
    const char* folder = GameManager::getInstance()->getImageLanguageFolder();
    send(msg::out::kHideBanner);
    send(msg::out::kShowDialogAd);

    eng::SpriteBatch* batch = eng::SpriteBatch::create("pack.png", 29);
    if (!batch) return false;
    addChild(batch, 10, 0);
    if (eng::NineSliceSprite* frame =
            eng::NineSliceSprite::createWithSpriteFrameName("popup.png")) {
        frame->setContentSize(eng::Size(450, 310));
        frame->setPosition(240, 180);
        addChild(frame, 0, 0);
    }
    // The placeholder stays visible until setType finds a text for the question.
    message_ =
        eng::Label::createWithSystemFont(kPlaceholder, "", 24, eng::Size(370, 200),
                                         eng::TextHAlignment::Center, eng::TextVAlignment::Center);
    if (!message_) return false;
    message_->setPosition(240, 220);
    addChild(message_, 20);

    // The format takes the language folder, so each language has its own button pictures. The id
    // serves both as the tag and as the entry in the touch map, which is what callback_btn
    // receives.
    auto addButton = [&](const char* format, float x, int id) -> eng::Sprite* {
        char name[64];
        std::snprintf(name, sizeof name, format, folder);
        eng::Sprite* button = eng::Sprite::createWithSpriteFrameName(name);
        if (!button) return nullptr;
        button->setPosition(x, 80);
        batch->addChild(button, 10, id);
        _touchObjects[button] = id;
        return button;
    };
    yesButton_ = addButton("%s/yes_btn.png", 320, kYesId);
    noButton_ = addButton("%s/no_btn.png", 160, kNoId);
    // Both answers are needed: without them the dialog could only be left with back.
    return yesButton_ && noButton_;
}

// Needs a dialog whose init succeeded, because the buttons are used without a null test.
void ChoicePopup::setType(PopupType type) {
    type_ = type;
    const char* key = nullptr;
    switch (type) {
        case POPUP_QUIT_APP:
            key = "QUIT_APPLICATION";
            // The extra picture goes in the middle at x = 240, so yes moves from 320 to 380 and no
            // from 160 to 100 to make room. If the picture is missing the buttons still move, and
            // the dialog works without it.
            if (eng::Sprite* more = eng::Sprite::create("more/more.png")) {
                more->setPosition(240, 80);
                captions::dress(more, "more/more.png");
                addChild(more, 20);
                _touchObjects[more] = kMoreGamesId;
            }
            yesButton_->setPosition(380, 80);
            noButton_->setPosition(100, 80);
            break;
        case POPUP_QUIT_GAME:
            key = "QUIT_GAME";
            break;
        case POPUP_INVITE:
            key = "INVITED_FRIEND";
            break;
        default:
            return;
    }
    // A key without a text keeps the placeholder instead of showing an empty dialog.
    if (std::optional<std::string> text = StringUtil::Instance()->getText(key))
        message_->setString(*text);
}

void ChoicePopup::onEnter() {
    PopupLayer::onEnter();
    addInputListeners(kFixedKeyPriority);
}

// Gives the banner back even when the dialog goes away with its scene, a way out that does not
// pass through close_popup.
void ChoicePopup::onExit() {
    PopupLayer::onExit();
    send(msg::out::kHideDialogAd);
    send(msg::out::kShowBanner);
}

void ChoicePopup::close_popup() {
    send(msg::out::kHideDialogAd);
    send(msg::out::kShowBanner);
    removeFromParent();
}

void ChoicePopup::onKeyReleased(eng::KeyCode key, eng::Event*) {
    if (key != eng::KeyCode::Back || leaving_) return;
    SoundManager::Instance()->playSound(SOUND_LIST::BUTTON);
    close_popup();
}

void ChoicePopup::callback_btn(int id) {
    if (leaving_) return;
    // No, and any other id, closes without looking at the type.
    if (id == kYesId || id == kMoreGamesId)
        callback_btn(static_cast<PopupType>(type_), id);
    else
        close_popup();
}

// Acts on the pair of type and id. A pair not listed here, such as yes with the type still 0,
// plays the sound and leaves the dialog open.
void ChoicePopup::callback_btn(PopupType type, int id) {
    // Once a yes is leaving a match, the screen change is already on its way: a second tap
    // must not ask for another advertisement or start another timer.
    if (leaving_) return;
    SoundManager::Instance()->playSound(SOUND_LIST::BUTTON);
    GameManager* game = GameManager::getInstance();
    if (type == POPUP_QUIT_APP && id == kYesId) {
        quitApplication();
    } else if (type == POPUP_QUIT_APP && id == kMoreGamesId) {
        // The dialog stays: without the catalogue the store list opens over the game.
        if (MoreManager::isMoreViewOk())
            replaceWith(MoreScene::createScene());
        else
            send(msg::out::kOpenMoreGames);
        // Sent whichever way the more-games request went, catalogue scene or host.
        Adapter::getInstance()->send(msg::out::kAnalyticsEvent, "MAINMENU", "SELECT",
                                     "END_CALLSHOP");
    } else if (type == POPUP_QUIT_GAME && id == kYesId) {
        quitGame();
    } else if (type == POPUP_INVITE && id == kYesId) {
        // The match flag and the level are both set before the acceptance goes out, so the host's
        // questions find them ready.
        game->setNetwork(true);
        // What the host's map-level question answers while the match is set up.
        PlayerInfo::getInstance()->setCurrentLevel(kMatchLevel);
        send(msg::out::kAcceptInvitation);
        close_popup();
    }
}

void ChoicePopup::quitGame() {
    // Outside a match nothing has to be wound up, so the stage list replaces the scene at once.
    if (!GameManager::getInstance()->isNetwork()) {
        replaceWith(screens::stageList());
        return;
    }
    // Set before the messages and the timer, so that no further input can start a second departure
    // during the wait.
    leaving_ = true;
    send(msg::out::kLeaveMatch);
    send(msg::out::kShowFullScreenAd);
    // The timer belongs to the dialog and its callback uses this, so the dialog must stay in place
    // until the 0.4 s are over.
    scheduleOnce([this](float dt) { gotoMain(dt); }, kLeaveMatchDelay, kLeaveMatchTimer);
}

void ChoicePopup::gotoMain(float) {
    // The flag is read afresh after the wait: if the game still counts as being in a match, the
    // leave message goes out once more before the screen changes.
    if (GameManager::getInstance()->isNetwork()) send(msg::out::kLeaveMatch);
    replaceWith(screens::mainMenu());
}

void ChoicePopup::quitApplication() {
    eng::Director::getInstance()->end();
}

}  // namespace tc

/*
 * Shows the result of a finished puzzle and leads on to the next screen. init picks one of three
 * layouts: a single-player clear, a match won or a match lost. Drawing a layout also records the
 * result in PlayerInfo, and for a match in GameManager too, so creating the popup is what counts
 * it. Bar, letters and dimmer run on timed fades whose lengths are matched, while the buttons fade
 * in and stay. callback_btn handles the buttons, and leaving_ shuts it once a departure has begun.
 */
#include "game/popups/GameOverPopup.h"

#include "engine/action/ActionInterval.h"
#include "engine/input/KeyCode.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatch.h"
#include "game/bridge/Adapter.h"
#include "game/bridge/MessageCodes.h"
#include "game/bridge/PopupTags.h"
#include "game/format/GameMode.h"
#include "game/persist/PlayerInfo.h"
#include "game/persist/ProgressNotice.h"
#include "game/popups/ReviewRecommandPopup.h"
#include "game/sound/SoundManager.h"
#include "game/state/GameManager.h"
#include "game/ui/ScreenFactory.h"
#include "game/ui/popup/PopupFrame.h"

namespace tc {

namespace {

constexpr float kFade = 0.3f;
// How long the banner of each result stays before it fades.
constexpr float kClearHold = 1.3f;
constexpr float kMatchHold = 3.3f;
// One second less than kMatchHold, so the word is gone after 0.3 + 2.3 + 0.3 = 2.9 s and the bar
// behind it after 3.9 s.
constexpr float kLoseLetterHold = 2.3f;
constexpr int kReviewStage = 30;

// Fade in, hold, fade out: the life of every banner part.
eng::FiniteTimeAction* fadeInHoldOut(float hold) {
    // The total is the hold plus 0.6 s: a clear's 1.3 s hold makes 1.9 s.
    return eng::Sequence::create(eng::FadeIn::create(kFade), eng::DelayTime::create(hold),
                                 eng::FadeOut::create(kFade));
}

void replaceScene(eng::Scene* scene) {
    if (scene) eng::Director::getInstance()->replaceScene(scene);
}

}  // namespace

// Takes the kind of result from the network flag at this moment; the overload lets the caller
// state it. The popup keeps that value, so a later change of the flag does not alter what the
// buttons do.
GameOverPopup* GameOverPopup::create() {
    return create(GameManager::getInstance()->isNetwork());
}

GameOverPopup* GameOverPopup::create(bool inMatch) {
    return eng::createAutoreleased<GameOverPopup>(inMatch);
}

GameOverPopup::~GameOverPopup() = default;

bool GameOverPopup::init() {
    if (!CsLayer::init()) return false;
    SoundManager::Instance()->playSound(SOUND_LIST::CLEAR);
    eng::SpriteBatch* batch = popup::addBatch(this, 5);
    PlayerInfo::getInstance()->setAFK(false);
    // The win flag is consulted only for a match; a single-player popup always means a clear.
    if (!inMatch_)
        drawSingleClear(batch);
    else if (GameManager::getInstance()->isWin())
        drawWin(batch);
    else
        drawLose(batch);
    return true;
}

void GameOverPopup::addDimLayer(float wait) {
    eng::Sprite* dim = popup::addDimmer(this);
    if (!dim) return;
    // Has the same fade, wait, fade pattern as the bar, so with the same wait both disappear
    // together.
    dim->runAction(eng::Sequence::create(eng::FadeTo::create(kFade, popup::kDimOpacity),
                                         eng::DelayTime::create(wait),
                                         eng::FadeTo::create(kFade, 0)));
}

void GameOverPopup::addBanner(eng::SpriteBatch* batch, float wait) {
    if (eng::Sprite* bar = popup::addFrame(batch, "clear_bar.png", 240, 400, 5)) {
        // Starts invisible, otherwise the bar would show at full strength before its fade-in takes
        // effect.
        bar->setOpacity(0);
        bar->runAction(fadeInHoldOut(wait));
    }
}

// The letters hop one after another: letter i waits 0.1 i s, jumps 20 up and back, and
// holds so that all of them fade out together.
void GameOverPopup::addLetters(eng::SpriteBatch* batch, const char* const* frames, const float* xs,
                               int count, float hold) {
    for (int i = 0; i < count; ++i) {
        eng::Sprite* letter = popup::addFrame(batch, frames[i], xs[i], 400, 10);
        if (!letter) continue;
        letter->setOpacity(0);
        const float stagger = 0.1f * static_cast<float>(i);
        // The stagger is added before the hop and taken off the hold, so it cancels out: 0.3 + 0.3
        // + hold + 0.3 for any letter. A hold of 1.0 gives 1.9 s, the same as the clear bar, and
        // 3.0 gives the match bar's 3.9 s. The hold must not be less than the last stagger, 0.5 s
        // for six letters, or the delay would be negative.
        letter->runAction(eng::Sequence::create(
            eng::FadeIn::create(kFade), eng::DelayTime::create(stagger),
            eng::MoveBy::create(0.15f, eng::Vec2(0, 20)),
            eng::MoveBy::create(0.15f, eng::Vec2(0, -20)), eng::DelayTime::create(hold - stagger),
            eng::FadeOut::create(kFade)));
    }
}

eng::Sprite* GameOverPopup::addButton(eng::SpriteBatch* batch, const char* frame, float x, float y,
                                      int id) {
    eng::Sprite* button = popup::addFrame(batch, frame, x, y, 10);
    if (!button) return nullptr;
    button->setOpacity(0);
    button->runAction(eng::FadeIn::create(kFade));
    // Id 0 means a picture that is drawn but does not answer touch.
    if (id != 0) _touchObjects[button] = id;
    return button;
}

void GameOverPopup::drawSingleClear(eng::SpriteBatch* batch) {
    PlayerInfo* player = PlayerInfo::getInstance();
    const int mode = GameManager::getInstance()->getGameMode();
    const int stage = player->getCurrentLevel();

    addDimLayer(kClearHold);
    addBanner(batch, kClearHold);
    static const char* const kLetters[] = {"clear_c.png", "clear_l.png", "clear_e.png",
                                           "clear_a.png", "clear_r.png", "clear_0.png"};
    static const float kXs[] = {160, 192, 224, 256, 293, 320};
    addLetters(batch, kLetters, kXs, 6, 1.0f);

    // The clear test has already added the hint item of a stage ending in 8; this says so.
    if (stage % 10 == 8) {
        SoundManager::Instance()->playSound(SOUND_LIST::CLEAR_ITEMGET);
        giftPicture = popup::addFrame(batch, "clear_tip000.png", 240, 525, 10);
        if (giftPicture) {
            giftPicture->setOpacity(0);
            giftPicture->runAction(fadeInHoldOut(kClearHold));
        }
        // Lies on the same spot as the picture before it and flashes five times during the 1.3 s
        // in which that one holds still; both are gone after 1.9 s.
        giftBlinkPicture = popup::addFrame(batch, "clear_tip001.png", 240, 525, 10);
        if (giftBlinkPicture) {
            giftBlinkPicture->setOpacity(0);
            giftBlinkPicture->runAction(eng::Sequence::create(eng::FadeIn::create(kFade),
                                                              eng::Blink::create(kClearHold, 5),
                                                              eng::FadeOut::create(kFade)));
        }
    }

    // Added to the popup itself and not to the batch, and without a fade, so it can be seen and
    // tapped at once.
    if (eng::Sprite* share = eng::Sprite::createWithSpriteFrameName("share.png")) {
        share->setPosition(430, 665);
        addChild(share, 10);
        _touchObjects[share] = kShareId;
    }
    eng::Sprite* menu = addButton(batch, "clear_menu.png", 140, 145, kMenuId);
    // A stage outside the mode's range (one set from outside) has no next stage either.
    const bool hasNext = stage >= 1 && stage < stageCount(mode);
    // Without a next stage the button gets id 0 and is moved out of view, and the menu button
    // takes the middle at x = 240.
    eng::Sprite* next = addButton(batch, "clear_next.png", 340, 145, hasNext ? kNextId : 0);
    if (!hasNext) {
        if (menu) menu->setPosition(240, 145);
        if (next) next->setPosition(-400, -400);
    }

    // The clear is recorded before the notice asks whether progress is kept, so trouble met while
    // recording it can still be reported on this screen.
    player->setClearLevel(mode, stage);
    addProgressNotice(this, "CLEAR_NOT_KEPT", 60, 20);
}

void GameOverPopup::addMatchButtons(eng::SpriteBatch* batch) {
    addButton(batch, "clear_menu.png", 140, 145, kMenuId);
    // Remembered because a rematch request later dims this button and stops it answering.
    retryButton = addButton(batch, "multi_retry.png", 340, 145, kRetryId);
}

void GameOverPopup::drawWin(eng::SpriteBatch* batch) {
    GameManager* game = GameManager::getInstance();
    PlayerInfo* player = PlayerInfo::getInstance();
    // One win is written down twice, as the opponent's loss in GameManager and as the player's win
    // in PlayerInfo. drawLose mirrors this, and the two must stay in step.
    game->setEnemyLoseCount(game->getEnemyLoseCount() + 1);
    player->setWinCount(player->getWinCount() + 1);

    addDimLayer(kMatchHold);
    addBanner(batch, kMatchHold);
    static const char* const kLetters[] = {"win_w.png", "win_i.png", "win_n.png"};
    static const float kXs[] = {210, 240, 270};
    addLetters(batch, kLetters, kXs, 3, 3.0f);
    addMatchButtons(batch);
}

void GameOverPopup::drawLose(eng::SpriteBatch* batch) {
    GameManager* game = GameManager::getInstance();
    PlayerInfo* player = PlayerInfo::getInstance();
    game->setEnemyWinCount(game->getEnemyWinCount() + 1);
    player->setLoseCount(player->getLoseCount() + 1);

    addDimLayer(kMatchHold);
    addBanner(batch, kMatchHold);
    // The word is a single picture, so it uses the plain fade instead of the hopping letters.
    if (eng::Sprite* lose = popup::addFrame(batch, "lose.png", 240, 400, 10)) {
        lose->setOpacity(0);
        lose->runAction(fadeInHoldOut(kLoseLetterHold));
    }
    addMatchButtons(batch);
}

void GameOverPopup::onEnter() {
    CsLayer::onEnter();
    addInputListeners(1);
    // Listeners are added on every entry, but the review question is considered on the first one
    // alone, so entering again cannot stack a second question on top.
    if (entered_) return;
    entered_ = true;
    // The store-review question comes once, over the first clear of classic stage 30; a
    // match (always on the classic board) is not that stage.
    PlayerInfo* player = PlayerInfo::getInstance();
    if (!inMatch_ && !player->isReviewPopup() && player->getCurrentLevel() == kReviewStage &&
        GameManager::getInstance()->getGameMode() == 0) {
        if (ReviewRecommandPopup* review = ReviewRecommandPopup::create())
            addChild(review, popup_tag::kZOrder, ReviewRecommandPopup::kTag);
    }
}

void GameOverPopup::onExit() {
    CsLayer::onExit();
}

void GameOverPopup::onKeyReleased(eng::KeyCode key, eng::Event*) {
    if (key != eng::KeyCode::Back) return;
    // While another popup, such as the review question, lies on this one, back is left to it.
    // Otherwise one key press would also send the player to the menu.
    for (eng::Node* child : getChildren()) {
        if (popup_tag::isPopupTag(child->getTag())) return;
    }
    callback_btn(kMenuId);
}

void GameOverPopup::callback_btn(int id) {
    // Once the popup is on its way out nothing else may start: a second tap would send the
    // advertisement or the leave message again, or step over a stage.
    if (leaving_) return;
    Adapter* adapter = Adapter::getInstance();
    switch (id) {
        case kMenuId:
            // Set before any message or timer, so the wait that follows cannot be interrupted by
            // another button.
            leaving_ = true;
            if (inMatch_) adapter->send(msg::out::kLeaveMatch);
            adapter->send(msg::out::kShowFullScreenAd);
            // The scene changes only after the wait, which gives the advertisement time to come up
            // first.
            scheduleOnce([this](float dt) { gotoMenu(dt); }, kAdvertisementWait, "gotoMenu");
            break;
        case kNextId: {
            leaving_ = true;
            PlayerInfo* player = PlayerInfo::getInstance();
            // Below the limit the next stage opens directly. On reaching it the count goes back to
            // its start, an advertisement is requested and the same step runs after the wait.
            if (player->getPlayCount() < kPlaysPerAdvertisement) {
                gotoNext(0);
            } else {
                player->resetPlayCount();
                adapter->send(msg::out::kShowFullScreenAd);
                scheduleOnce([this](float dt) { gotoNext(dt); }, kAdvertisementWait, "gotoNext");
            }
            break;
        }
        case kRetryId:
            // leaving_ stays false here, so the menu button still works while the opponent has not
            // answered.
            adapter->send(msg::out::kRematch);
            // One request per result: the button stays, dimmed, but no longer answers.
            if (retryButton) {
                _touchObjects.erase(retryButton);
                retryButton->stopAllActions();  // its fade-in would undo the dimming
                retryButton->setOpacity(static_cast<std::uint8_t>(kPressedOpacity));
            }
            break;
        case kShareId:
            // Changes nothing in the popup, so sharing can be repeated.
            adapter->send(msg::out::kShare);
            break;
        default:
            break;
    }
}

void GameOverPopup::gotoMenu(float) {
    replaceScene(screens::mainMenu());
}

void GameOverPopup::gotoNext(float) {
    PlayerInfo* player = PlayerInfo::getInstance();
    // The level moves on before the puzzle screen is built. The step stays in range because the
    // next button answers only when a further stage exists, and it happens once because leaving_
    // is already set.
    player->setCurrentLevel(player->getCurrentLevel() + 1);
    replaceScene(screens::puzzle());
}

}  // namespace tc

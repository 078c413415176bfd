/*
 * Builds the frame's sprites from one atlas batch and turns touches and the back key into two
 * actions: leaving for the main menu or opening the rule sheet. init() records each button sprite
 * with its id in buttons_; a touch looks for its target there, holds it in pressed_ and pressedId_
 * until release, then hands the id to callback_btn(). The back button and the back key meet in
 * leaveToMenu(), where leaving_ lets only the first request through.
 */
#include "game/menus/StageUILayer.h"

#include <cstdio>

#include "engine/input/Touch.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatch.h"
#include "game/bridge/Adapter.h"
#include "game/bridge/MessageCodes.h"
#include "game/bridge/PopupTags.h"
#include "game/menus/MainLayer.h"
#include "game/popups/GameTipPopup.h"
#include "game/sound/SoundManager.h"
#include "game/state/GameManager.h"
#include "game/ui/Captions.h"
#include "game/ui/SafeareaManager.h"

namespace tc {

namespace {

constexpr int kButtonZ = 10;
constexpr std::uint8_t kPressedOpacity = 100, kReleasedOpacity = 255;

}  // namespace

StageUILayer* StageUILayer::create() {
    return eng::createAutoreleased<StageUILayer>();
}

StageUILayer::~StageUILayer() = default;

bool StageUILayer::init() {
    const eng::Size full = eng::Director::getInstance()->getVisibleSize();
    if (!initWithColor(eng::Color4B{255, 255, 255, 255}, full.width, full.height)) return false;
    scan_ = buttons_.end();

    eng::SpriteBatch* batch = eng::SpriteBatch::create("pack.png", 29);
    // Without the batch the layer still counts as built: buttons_ stays empty, and the back key
    // remains as the way out.
    if (!batch) return true;
    addChild(batch);
    auto add = [batch](const char* frame, eng::Vec2 at, int z) -> eng::Sprite* {
        eng::Sprite* sprite = eng::Sprite::createWithSpriteFrameName(frame);
        if (!sprite) return nullptr;
        sprite->setPosition(at);
        batch->addChild(sprite, z);
        return sprite;
    };
    if (eng::Sprite* bg = add("bg_ingame.png", {240, 400}, 0)) {
        eng::Vec2 scale = SafeareaManager::getInstance()->getBgScale();
        bg->setScale(scale.x, scale.y);
    }
    if (eng::Sprite* back = add("back_btn.png", {30, 691}, kButtonZ)) {
        back->setTag(kBackId);
        buttons_[back] = kBackId;
    }
    const int mode = GameManager::getInstance()->getGameMode();
    // Sixteen bytes hold the eight fixed characters, the terminator and up to seven digits; mode 3
    // gives "mode3.png".
    char title[16];
    std::snprintf(title, sizeof title, "mode%d.png", mode);
    captions::dress(add(title, {240, 687}, kButtonZ), title);
    if (mode >= 3 && mode <= 5) {
        if (eng::Sprite* info = add("info_btn.png", {450, 691}, kButtonZ)) {
            info->setTag(kInfoId);
            buttons_[info] = kInfoId;
        }
    }
    return true;
}

void StageUILayer::onEnter() {
    eng::ColorLayer::onEnter();
    listeners_.add(this, true, LayerListeners::kKeysAtSceneGraphPriority);
}

void StageUILayer::onExit() {
    listeners_.remove();
    eng::ColorLayer::onExit();
}

// The rectangle is centred on the button's position and uses its unscaled content size: a 60 by 40
// button at (30, 691) spans x 0 to 60 and y 671 to 711. The point must already be in this layer's
// space.
bool StageUILayer::hits(const eng::Sprite* button, const eng::Vec2& point) {
    const eng::Size& size = button->getContentSize();
    eng::Vec2 at = button->getPosition();
    return eng::Rect(at.x - size.width / 2, at.y - size.height / 2, size.width, size.height)
        .containsPoint(point);
}

eng::Sprite* StageUILayer::getButton(int id) const {
    for (const auto& [sprite, buttonId] : buttons_)
        if (buttonId == id) return sprite;
    return nullptr;
}

// Returning true claims the touch even when it misses the buttons; the move and end handlers
// return early while pressed_ is null.
bool StageUILayer::onTouchBegan(eng::Touch* touch, eng::Event*) {
    eng::Vec2 point = convertToNodeSpace(touch->getLocation());
    for (scan_ = buttons_.begin(); scan_ != buttons_.end(); ++scan_) {
        if (!hits(scan_->first, point)) continue;
        pressed_ = scan_->first;
        pressed_->setOpacity(kPressedOpacity);
        pressedId_ = pressed_->getTag();
    }
    scan_ = buttons_.end();
    return true;
}

// Sliding off restores the button's look but keeps it pressed, so sliding back dims it again; the
// release point alone decides.
void StageUILayer::onTouchMoved(eng::Touch* touch, eng::Event*) {
    if (!pressed_) return;
    bool inside = hits(pressed_, convertToNodeSpace(touch->getLocation()));
    pressed_->setOpacity(inside ? kPressedOpacity : kReleasedOpacity);
}

void StageUILayer::onTouchEnded(eng::Touch* touch, eng::Event*) {
    if (!pressed_) return;
    // The press is copied and cleared before the callback runs, so the action starts with no
    // button held.
    eng::Sprite* button = pressed_;
    int id = pressedId_;
    button->setOpacity(kReleasedOpacity);
    pressed_ = nullptr;
    pressedId_ = 0;
    if (hits(button, convertToNodeSpace(touch->getLocation()))) callback_btn(id);
}

void StageUILayer::onTouchCancelled(eng::Touch*, eng::Event*) {}

void StageUILayer::onKeyPressed(eng::KeyCode, eng::Event*) {}

void StageUILayer::onKeyReleased(eng::KeyCode key, eng::Event*) {
    // An open popup among the children blocks the back key here, so the list is not left from
    // under it.
    if (key != eng::KeyCode::Back || hasPopup()) return;
    leaveToMenu();
}

bool StageUILayer::hasPopup() const {
    for (const eng::Node* child : getChildren())
        if (popup_tag::isPopupTag(child->getTag())) return true;
    return false;
}

void StageUILayer::callback_btn(int id) {
    if (id == 0) return;
    // A second back in the pause is ignored before it makes a sound.
    if (id == kBackId && leaving_) return;
    SoundManager::Instance()->playSound(SOUND_LIST::BUTTON);
    if (id == kBackId) {
        leaveToMenu();
    } else if (id == kInfoId) {
        if (GameTipPopup* tip = GameTipPopup::create()) addChild(tip, popup_tag::kZOrder, kTipTag);
    }
}

void StageUILayer::leaveToMenu() {
    if (leaving_) return;
    // Set before the change is scheduled and never cleared, so it also covers the delay.
    leaving_ = true;
    scheduleOnce(
        [](float) {
            if (eng::Scene* menu = MainLayer::createScene())
                eng::Director::getInstance()->replaceScene(menu);
        },
        kLeaveDelay, "leave_to_menu");
    Adapter::getInstance()->send(msg::out::kShowFullScreenAd);
}

}  // namespace tc

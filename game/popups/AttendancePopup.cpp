/*
 * Shows a card with a blinking glow and one button, and adds one hint item while it is being
 * built. Setting up does all the work: init plays the sound, places the pictures, registers the
 * button for touch and grants the item last. After that the button and the back key both simply
 * remove the card.
 */
#include "game/popups/AttendancePopup.h"

#include "engine/action/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatch.h"
#include "game/persist/PlayerInfo.h"
#include "game/sound/SoundManager.h"
#include "game/ui/Captions.h"

namespace tc {

namespace {

constexpr int kFixedKeyPriority = 1;
constexpr float kGlowBlinkSeconds = 1.0f;
constexpr int kGlowBlinks = 2;

}  // namespace

AttendancePopup* AttendancePopup::create() {
    return eng::createAutoreleased<AttendancePopup>();
}

bool AttendancePopup::init() {
    if (!PopupLayer::init()) return false;
    // The resting id is 1, one of the two ids that dimObject passes over.
    idlePressedId_ = 1;
    _pressedId = idlePressedId_;
    SoundManager::Instance()->playSound(SOUND_LIST::ATTENDANCE);
    addDimmer();

    eng::SpriteBatch* batch = eng::SpriteBatch::create("pack.png", 29);
    if (!batch) return false;
    addChild(batch, 10);
    // Returns null for a missing picture, so the caller decides whether the card can do without
    // it.
    auto addFrame = [batch](const char* name, float y, int z) {
        eng::Sprite* sprite = eng::Sprite::createWithSpriteFrameName(name);
        if (sprite) {
            sprite->setPosition(240, y);
            batch->addChild(sprite, z);
            captions::dress(sprite, name);
        }
        return sprite;
    };
    addFrame("everyday_txt.png", 510, 10);
    addFrame("everyday000.png", 380, 10);
    // Same spot as the picture above but z-order 5 against 10, so it blinks behind it, twice a
    // second without end.
    if (eng::Sprite* glow = addFrame("everyday001.png", 380, 5))
        glow->runAction(
            eng::RepeatForever::create(eng::Blink::create(kGlowBlinkSeconds, kGlowBlinks)));
    // Without its get button the card could not be closed by touch: show nothing instead.
    eng::Sprite* get = addFrame("everyday_get.png", 175, 10);
    // This return, like the one for a missing batch, comes before the grant, so a card that fails
    // to build gives no item.
    if (!get) return false;
    get->setTag(kGetButtonId);
    _touchObjects[get] = kGetButtonId;

    // Granted now, before any touch: closing the card with back keeps the item.
    PlayerInfo::getInstance()->setHintItem(1);
    return true;
}

void AttendancePopup::onEnter() {
    PopupLayer::onEnter();
    addInputListeners(kFixedKeyPriority);
}

void AttendancePopup::dimObject(eng::Node* node, float opacity) {
    // Dims nothing while the pressed id is 0 or 1; the get button's id is 2.
    if (_pressedId == 0 || _pressedId == 1) return;
    PopupLayer::dimObject(node, opacity);
}

void AttendancePopup::onKeyReleased(eng::KeyCode key, eng::Event*) {
    if (key == eng::KeyCode::Back) removeFromParent();
}

void AttendancePopup::callback_btn(int) {
    removeFromParent();
}

}  // namespace tc

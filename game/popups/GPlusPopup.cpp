/*
 * Slides a panel with a bar and three buttons in from the right and turns taps into requests to
 * the host. init builds the parts and fills the touch map, pressAt picks the object under the
 * finger, and callback_btn acts on its id. Signing in or out is only requested here: the button
 * changes later, when update sees a new state in GameManager. The third button therefore has two
 * ids, and its tag, picture and map entry must change together. Closing is also in two steps, a
 * slide out and then a timed removal.
 */
#include "game/popups/GPlusPopup.h"

#include <cstdio>

#include "engine/action/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatch.h"
#include "game/bridge/Adapter.h"
#include "game/bridge/MessageCodes.h"
#include "game/sound/SoundManager.h"
#include "game/state/GameManager.h"
#include "game/ui/Captions.h"

namespace tc {

namespace {

constexpr int kFixedKeyPriority = 1;
constexpr float kStartX = 650;
constexpr const char* kCloseTimer = "gplus_close";
constexpr const char* kSignInFrame = "mainmenu_side_signin.png";
constexpr const char* kSignOutFrame = "mainmenu_side_signout.png";

}  // namespace

GPlusPopup* GPlusPopup::create() {
    return eng::createAutoreleased<GPlusPopup>();
}

bool GPlusPopup::init() {
    if (!PopupLayer::init()) return false;
    // The resting id 1 is also kBar, the id that callback_btn drops at once, so a lift carrying it
    // does nothing.
    idlePressedId_ = 1;
    _pressedId = idlePressedId_;
    const char* folder = GameManager::getInstance()->getImageLanguageFolder();

    eng::Sprite* background = addDimmer(kBackground);
    if (!background) return false;
    eng::SpriteBatch* batch = eng::SpriteBatch::create("pack.png", 29);
    if (!batch) return false;
    addChild(batch, 10);

    // Each part starts at x = 650 and moves 340 to the left in half a second, ending at 310. The
    // tag given here equals the id put in the touch map below, and pressAt relies on that.
    auto addFrame = [batch](const char* frame, float y, int z, int tag) -> eng::Sprite* {
        eng::Sprite* sprite = eng::Sprite::createWithSpriteFrameName(frame);
        if (!sprite) return nullptr;
        sprite->setPosition(kStartX, y);
        batch->addChild(sprite, z, tag);
        captions::dress(sprite, frame);
        // In from the right edge; all four stop at x = 310.
        sprite->runAction(eng::MoveBy::create(kSlideSeconds, eng::Vec2(-kSlideDistance, 0)));
        return sprite;
    };
    char achieve[64], leader[64];
    std::snprintf(achieve, sizeof achieve, "%s/achieve_btn.png", folder);
    std::snprintf(leader, sizeof leader, "%s/leader_btn.png", folder);
    eng::Sprite* bar = addFrame("slidemenu_bar.png", 460, 5, kBar);
    eng::Sprite* achievements = addFrame(achieve, 563, 10, kAchievements);
    eng::Sprite* leaderboards = addFrame(leader, 453, 10, kLeaderboards);
    // Always the sign-in look at first; the first frame shows the host's state.
    signInButton_ = addFrame(kSignInFrame, 123, 10, kSignIn);
    // All four parts are required: update and swapSignInButton use the sign-in button without a
    // null test.
    if (!bar || !achievements || !leaderboards || !signInButton_) return false;

    _touchObjects[background] = kBackground;
    _touchObjects[bar] = kBar;
    _touchObjects[achievements] = kAchievements;
    _touchObjects[leaderboards] = kLeaderboards;
    _touchObjects[signInButton_] = kSignIn;
    // Sign-in news comes as host work, which brings a frame.
    scheduleUpdateWithoutIdlePoll();
    return true;
}

void GPlusPopup::onEnter() {
    PopupLayer::onEnter();
    addInputListeners(kFixedKeyPriority);
}

// The tag and the map entry both take the new id because pressAt reads the tag for a first hit and
// the map for a later one. If they differed, the same button could ask for sign-in or sign-out
// depending on the order of the map.
void GPlusPopup::swapSignInButton(int id) {
    _touchObjects.erase(signInButton_);
    signInButton_->setTag(id);
    signInButton_->setSpriteFrame(id == kSignOut ? kSignOutFrame : kSignInFrame);
    captions::dress(signInButton_, id == kSignOut ? kSignOutFrame : kSignInFrame);
    _touchObjects[signInButton_] = id;
}

void GPlusPopup::update(float) {
    // The id in the map is the record of which look is showing. It is compared with the host's
    // state, so a swap happens only when the two disagree, and frames without news leave the
    // button alone.
    auto entry = _touchObjects.find(signInButton_);
    if (entry == _touchObjects.end()) return;
    bool signedIn = GameManager::getInstance()->isGoogleSingIn();
    if (entry->second == kSignIn && signedIn)
        swapSignInButton(kSignOut);
    else if (entry->second == kSignOut && !signedIn)
        swapSignInButton(kSignIn);
}

void GPlusPopup::pressAt(eng::Vec2 point) {
    // The order of the map says nothing about what lies on top, so all hits are compared. Where a
    // button (z-order 10) overlaps the bar (5), the button wins in either order: it replaces the
    // bar, or the bar fails to replace it. Equal z-orders keep the first hit.
    for (_scan = _touchObjects.begin(); _scan != _touchObjects.end(); ++_scan) {
        eng::Node* node = _scan->first;
        if (!objectBox(node).containsPoint(point)) continue;
        if (!_pressedObject)
            press(node, node->getTag());
        else if (node->getLocalZOrder() > _pressedObject->getLocalZOrder())
            press(node, _scan->second);
    }
    // Parked at the end so that no iterator to an entry outlives the scan.
    _scan = _touchObjects.end();
}

void GPlusPopup::setTouchObjectOpacity(eng::Sprite* sprite, float opacity) {
    dimObject(sprite, opacity);
}

void GPlusPopup::dimObject(eng::Node* node, float opacity) {
    // The background and the bar never dim.
    if (node->getTag() == kBackground || node->getTag() == kBar) return;
    PopupLayer::dimObject(node, opacity);
}

void GPlusPopup::onKeyReleased(eng::KeyCode key, eng::Event*) {
    // Back takes the same way out as a tap on the background, sound and slide included.
    if (key == eng::KeyCode::Back) callback_btn(kBackground);
}

void GPlusPopup::callback_btn(int id) {
    // The bar is registered so that it can be hit in front of the background; a tap on it must
    // neither click nor close the panel.
    if (id == kBar) return;
    SoundManager::Instance()->playSound(SOUND_LIST::BUTTON);
    Adapter* host = Adapter::getInstance();
    bool signedIn = GameManager::getInstance()->isGoogleSingIn();
    switch (id) {
        case kBackground:
            // Everything but the dimming background slides back out; the panel goes after.
            for (eng::Node* child : getChildren()) {
                // Tag 0 is the background. The batch holds the bar and the buttons, so moving it
                // 340 to the right carries them from 310 back to 650.
                if (child->getTag() == 0) continue;
                child->stopAllActions();
                child->runAction(eng::MoveBy::create(kSlideSeconds, eng::Vec2(kSlideDistance, 0)));
            }
            // The delay equals the length of the slide; a shorter one would cut the movement off.
            scheduleOnce([this](float dt) { closePopup(dt); }, kSlideSeconds, kCloseTimer);
            break;
        case kAchievements:
        case kLeaderboards:
            // When signed out, both buttons ask for sign-in instead. The panel does not remember
            // which list was wanted, so the player taps again afterwards.
            if (!signedIn) {
                host->send(msg::out::kSignIn);
                break;
            }
            host->send(msg::out::kAnalyticsEvent, "SIDEBAR", "SELECT",
                       id == kAchievements ? "SIDE_ACHIEVEMENTS" : "SIDE_LEADERBOARDS");
            host->send(id == kAchievements ? msg::out::kShowAchievements
                                           : msg::out::kShowLeaderboards);
            break;
        case kSignIn:
            // The button keeps its look for now; if the sign-in fails there is nothing to undo.
            host->send(msg::out::kSignIn);
            break;
        case kSignOut:
            host->send(msg::out::kSignOut);
            break;
        default:
            break;
    }
}

void GPlusPopup::closePopup(float) {
    removeFromParent();
}

}  // namespace tc

#include "game/ui/ButtonLayers.h"

#include "engine/input/Event.h"
#include "engine/input/Touch.h"
#include "engine/scene/Director.h"

namespace tc {

namespace {

constexpr int kHolderZ = 100;
constexpr int kParentZWeight = 10000;
constexpr int kNoSkippedParentZ = -0x7fffffff;

// Our nodes carry no global z-order of their own, so every button stands at 0 there and the
// local order decides.
int globalZ(const Button*) {
    return 0;
}

long long localWeight(const Button* button, int skipParentZ) {
    long long value = button->getLocalZOrder();
    const eng::Node* parent = button->getParent();
    if (parent && parent->getLocalZOrder() != skipParentZ)
        value += static_cast<long long>(kParentZWeight) * parent->getLocalZOrder();
    return value;
}

}  // namespace

// --- the shared base ---------------------------------------------------------------

ButtonLayerBase::~ButtonLayerBase() {
    removeListeners();
}

bool ButtonLayerBase::init() {
    if (!eng::Layer::init()) return false;
    holder_ = eng::Node::create();
    addChild(holder_, kHolderZ);
    return true;
}

void ButtonLayerBase::addListeners(int keyPriority) {
    removeListeners();
    listeners_.add(this, rules_.swallow, keyPriority);
}

bool ButtonLayerBase::removeListeners() {
    // A finger still down will not be heard lifting: its button goes back to its look.
    if (listeners_.hasTouch()) cancelTouch();
    bool hadKeys = listeners_.hasKeys();
    listeners_.remove();
    return hadKeys;
}

Button* ButtonLayerBase::pick(eng::Vec2 point) const {
    Button* candidate = nullptr;
    for (Button* button : buttons_) {
        if (!button->isVisible() || !button->getRect().containsPoint(point)) continue;
        if (!candidate) {
            candidate = button;
            continue;
        }
        int z = globalZ(button), candidateZ = globalZ(candidate);
        bool wins =
            z > candidateZ || (z == candidateZ && localWeight(button, rules_.skipParentZ) >
                                                      localWeight(candidate, rules_.skipParentZ));
        if (wins) {
            candidate->setClick(false);
            candidate = button;
        }
    }
    return candidate;
}

bool ButtonLayerBase::ownsPress(const eng::Touch* touch) const {
    return pressed_ && touch && touch->getId() == pressedTouch_;
}

bool ButtonLayerBase::onTouchBegan(eng::Touch* touch, eng::Event*) {
    // A second finger while a button is held: the press stays with the first finger until it
    // lifts, whatever the second one lands on.
    if (pressed_) return rules_.claimEveryTouch;
    Button* candidate = pick(touch->getLocation());
    pressed_ = candidate;
    pressedTouch_ = touch->getId();
    touchProcessing_ = candidate != nullptr;
    if (candidate) candidate->setClick(true);
    return candidate != nullptr || rules_.claimEveryTouch;
}

void ButtonLayerBase::onTouchMoved(eng::Touch* touch, eng::Event*) {
    if (ownsPress(touch))
        pressed_->setClick(pressed_->getRect().containsPoint(touch->getLocation()));
}

void ButtonLayerBase::onTouchEnded(eng::Touch* touch, eng::Event*) {
    releasePress(touch);
}

void ButtonLayerBase::releasePress(eng::Touch* touch) {
    if (!ownsPress(touch)) return;
    Button* button = pressed_;
    button->setClick(false);
    pressed_ = nullptr;
    // Kept alive through the callback, which may remove the button or the whole screen.
    eng::RefPtr<Button> hold(button);
    if (button->getRect().containsPoint(touch->getLocation())) button->callback();
}

void ButtonLayerBase::onKeyPressed(eng::KeyCode, eng::Event*) {}

void ButtonLayerBase::onKeyReleased(eng::KeyCode key, eng::Event* event) {
    if (key == eng::KeyCode::Back) callback_btn(nullptr, TAG_BTN_BACK);
    if (event) event->stopPropagation();
}

void ButtonLayerBase::callback_btn(Button*, TAG_BTN) {}

void ButtonLayerBase::addButton(Button* button) {
    if (button) buttons_.pushBack(button);
}

void ButtonLayerBase::removeButton(Button* button) {
    if (!button) return;
    eng::RefPtr<Button> hold(button);
    if (buttons_.eraseObject(button) && pressed_ == button && !buttons_.contains(button))
        pressed_ = nullptr;
}

void ButtonLayerBase::cancelTouch() {
    if (pressed_) pressed_->setClick(false);
    pressed_ = nullptr;
    touchProcessing_ = false;
}

// --- SBLayer ------------------------------------------------------------------------

SBLayer::SBLayer() : ButtonLayerBase({false, false, kNoSkippedParentZ}) {}

void SBLayer::onEnterTransitionDidFinish() {
    ButtonLayerBase::onEnterTransitionDidFinish();
    addListeners(0);
}

void SBLayer::onExitTransitionDidStart() {
    removeListeners();
    ButtonLayerBase::onExitTransitionDidStart();
}

void SBLayer::onTouchCancelled(eng::Touch* touch, eng::Event*) {
    releasePress(touch);
}

// --- SBPopup ------------------------------------------------------------------------

int SBPopup::_popupGravity = 0;

// Nothing under a popup may be touched through it; its holder's z-order is its own affair.
SBPopup::SBPopup() : ButtonLayerBase({true, true, kHolderZ}) {}

SBPopup::~SBPopup() {
    leave();
}

void SBPopup::onEnter() {
    ButtonLayerBase::onEnter();
    leave();
    keyPriority_ = --_popupGravity;
    addListeners(keyPriority_);
}

void SBPopup::onExit() {
    leave();
    ButtonLayerBase::onExit();
}

void SBPopup::leave() {
    if (!removeListeners()) return;
    ++_popupGravity;
    keyPriority_ = 0;
}

void SBPopup::onTouchCancelled(eng::Touch*, eng::Event*) {}

}  // namespace tc

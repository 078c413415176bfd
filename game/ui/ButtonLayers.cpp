#include "game/ui/ButtonLayers.h"

#include "engine/input/Event.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerKeyboard.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/input/Touch.h"
#include "engine/scene/Director.h"

namespace tc {

namespace {

constexpr int kHolderZ = 100;
constexpr int kParentZWeight = 10000;
constexpr int kNoSkippedParentZ = -0x7fffffff;

eng::EventDispatcher* dispatcher() {
    return eng::Director::getInstance()->getEventDispatcher();
}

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

template <class Owner>
eng::EventListenerTouchOneByOne* makeTouchListener(Owner* owner, bool swallow) {
    auto* listener = eng::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(swallow);
    listener->onTouchBegan = [owner](eng::Touch* t, eng::Event* e) {
        return owner->onTouchBegan(t, e);
    };
    listener->onTouchMoved = [owner](eng::Touch* t, eng::Event* e) { owner->onTouchMoved(t, e); };
    listener->onTouchEnded = [owner](eng::Touch* t, eng::Event* e) { owner->onTouchEnded(t, e); };
    listener->onTouchCancelled = [owner](eng::Touch* t, eng::Event* e) {
        owner->onTouchCancelled(t, e);
    };
    listener->retain();
    return listener;
}

template <class Owner>
eng::EventListenerKeyboard* makeKeyListener(Owner* owner) {
    auto* listener = eng::EventListenerKeyboard::create();
    listener->onKeyPressed = [owner](eng::KeyCode k, eng::Event* e) { owner->onKeyPressed(k, e); };
    listener->onKeyReleased = [owner](eng::KeyCode k, eng::Event* e) {
        owner->onKeyReleased(k, e);
    };
    listener->retain();
    return listener;
}

template <class Listener>
void drop(Listener*& listener) {
    if (!listener) return;
    dispatcher()->removeEventListener(listener);
    listener->release();
    listener = nullptr;
}

void releasePressed(ButtonSet& set, eng::Touch* touch) {
    Button* button = set.pressed;
    if (!button) return;
    button->setClick(false);
    set.pressed = nullptr;
    // Kept alive through the callback, which may remove the button or the whole screen.
    eng::RefPtr<Button> hold(button);
    if (button->getRect().containsPoint(touch->getLocation())) button->callback();
}

void movePressed(ButtonSet& set, eng::Touch* touch) {
    if (set.pressed)
        set.pressed->setClick(set.pressed->getRect().containsPoint(touch->getLocation()));
}

}  // namespace

// --- ButtonSet ----------------------------------------------------------------------

void ButtonSet::remove(Button* button) {
    if (!button) return;
    eng::RefPtr<Button> hold(button);
    if (buttons_.eraseObject(button) && pressed == button && !buttons_.contains(button))
        pressed = nullptr;
}

Button* ButtonSet::pick(eng::Vec2 point, int skipParentZ) const {
    Button* candidate = nullptr;
    for (Button* button : buttons_) {
        if (!button->isVisible() || !button->getRect().containsPoint(point)) continue;
        if (!candidate) {
            candidate = button;
            continue;
        }
        int z = globalZ(button), candidateZ = globalZ(candidate);
        bool wins = z > candidateZ || (z == candidateZ && localWeight(button, skipParentZ) >
                                                              localWeight(candidate, skipParentZ));
        if (wins) {
            candidate->setClick(false);
            candidate = button;
        }
    }
    return candidate;
}

// --- SBLayer ------------------------------------------------------------------------

SBLayer::~SBLayer() {
    removeListeners();
}

bool SBLayer::init() {
    if (!eng::Layer::init()) return false;
    holder_ = eng::Node::create();
    addChild(holder_, kHolderZ);
    return true;
}

void SBLayer::onEnterTransitionDidFinish() {
    eng::Layer::onEnterTransitionDidFinish();
    removeListeners();
    touchListener_ = makeTouchListener(this, false);
    keyListener_ = makeKeyListener(this);
    dispatcher()->addEventListenerWithSceneGraphPriority(touchListener_, this);
    dispatcher()->addEventListenerWithSceneGraphPriority(keyListener_, this);
}

void SBLayer::onExitTransitionDidStart() {
    removeListeners();
    eng::Layer::onExitTransitionDidStart();
}

void SBLayer::removeListeners() {
    drop(touchListener_);
    drop(keyListener_);
}

bool SBLayer::onTouchBegan(eng::Touch* touch, eng::Event*) {
    Button* candidate = set_.pick(touch->getLocation(), kNoSkippedParentZ);
    set_.pressed = candidate;
    set_.touchProcessing = candidate != nullptr;
    if (candidate) candidate->setClick(true);
    return candidate != nullptr;
}

void SBLayer::onTouchMoved(eng::Touch* touch, eng::Event*) {
    movePressed(set_, touch);
}
void SBLayer::onTouchEnded(eng::Touch* touch, eng::Event*) {
    releasePressed(set_, touch);
}
void SBLayer::onTouchCancelled(eng::Touch* touch, eng::Event*) {
    releasePressed(set_, touch);
}
void SBLayer::onKeyPressed(eng::KeyCode, eng::Event*) {}

void SBLayer::onKeyReleased(eng::KeyCode key, eng::Event* event) {
    if (key == eng::KeyCode::Back) callback_btn(nullptr, TAG_BTN_BACK);
    if (event) event->stopPropagation();
}

void SBLayer::callback_btn(Button*, TAG_BTN) {}

void SBLayer::addButton(Button* button) {
    set_.add(button);
}
void SBLayer::removeButton(Button* button) {
    set_.remove(button);
}

void SBLayer::cancelTouch() {
    if (set_.pressed) set_.pressed->setClick(false);
    set_.pressed = nullptr;
    set_.touchProcessing = false;
}

// --- SBPopup ------------------------------------------------------------------------

int SBPopup::_popupGravity = 0;

SBPopup::~SBPopup() {
    removeListeners();
}

bool SBPopup::init() {
    if (!eng::Layer::init()) return false;
    holder_ = eng::Node::create();
    addChild(holder_, kHolderZ);
    return true;
}

void SBPopup::onEnter() {
    eng::Layer::onEnter();
    removeListeners();
    touchListener_ = makeTouchListener(this, true);
    keyListener_ = makeKeyListener(this);
    keyPriority_ = --_popupGravity;
    dispatcher()->addEventListenerWithSceneGraphPriority(touchListener_, this);
    dispatcher()->addEventListenerWithFixedPriority(keyListener_, keyPriority_);
}

void SBPopup::onExit() {
    removeListeners();
    eng::Layer::onExit();
}

void SBPopup::removeListeners() {
    drop(touchListener_);
    if (keyListener_) {
        drop(keyListener_);
        ++_popupGravity;
        keyPriority_ = 0;
    }
}

bool SBPopup::onTouchBegan(eng::Touch* touch, eng::Event*) {
    Button* candidate = set_.pick(touch->getLocation(), kHolderZ);
    set_.pressed = candidate;
    set_.touchProcessing = candidate != nullptr;
    if (candidate) candidate->setClick(true);
    // Nothing under a popup may be touched through it.
    return true;
}

void SBPopup::onTouchMoved(eng::Touch* touch, eng::Event*) {
    movePressed(set_, touch);
}
void SBPopup::onTouchEnded(eng::Touch* touch, eng::Event*) {
    releasePressed(set_, touch);
}
void SBPopup::onTouchCancelled(eng::Touch*, eng::Event*) {}
void SBPopup::onKeyPressed(eng::KeyCode, eng::Event*) {}

void SBPopup::onKeyReleased(eng::KeyCode key, eng::Event* event) {
    if (key == eng::KeyCode::Back) callback_btn(nullptr, TAG_BTN_BACK);
    if (event) event->stopPropagation();
}

void SBPopup::callback_btn(Button*, TAG_BTN) {}

void SBPopup::addButton(Button* button) {
    set_.add(button);
}
void SBPopup::removeButton(Button* button) {
    set_.remove(button);
}

void SBPopup::cancelTouch() {
    if (set_.pressed) set_.pressed->setClick(false);
    set_.pressed = nullptr;
    set_.touchProcessing = false;
}

}  // namespace tc

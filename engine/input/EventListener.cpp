// Touch and key listener creation and copies.
#include "engine/input/EventListenerKeyboard.h"
#include "engine/input/EventListenerScroll.h"
#include "engine/input/EventListenerTouchOneByOne.h"

namespace eng {

// Creates listeners and copies them for reuse on another node. Each create hands back an
// autoreleased object, so a caller must register or retain it to keep it; each clone builds on
// create and copies the handlers and the enabled flag.
EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    auto* listener = new EventListenerTouchOneByOne();
    listener->autorelease();
    return listener;
}

// Registration, pause state, node and priority keep their defaults, so the copy can be registered
// while the source still is.
EventListenerTouchOneByOne* EventListenerTouchOneByOne::clone() const {
    auto* copy = create();
    copy->onTouchBegan = onTouchBegan;
    copy->onTouchMoved = onTouchMoved;
    copy->onTouchEnded = onTouchEnded;
    copy->onTouchCancelled = onTouchCancelled;
    copy->swallow_ = swallow_;
    copy->setEnabled(isEnabled());
    return copy;
}

EventListenerKeyboard* EventListenerKeyboard::create() {
    auto* listener = new EventListenerKeyboard();
    listener->autorelease();
    return listener;
}

// A disabled source gives a disabled copy.
EventListenerKeyboard* EventListenerKeyboard::clone() const {
    auto* copy = create();
    copy->onKeyPressed = onKeyPressed;
    copy->onKeyReleased = onKeyReleased;
    copy->setEnabled(isEnabled());
    return copy;
}

EventListenerScroll* EventListenerScroll::create() {
    auto* listener = new EventListenerScroll();
    listener->autorelease();
    return listener;
}

// Captured state inside onScroll is copied along with the std::function.
EventListenerScroll* EventListenerScroll::clone() const {
    auto* copy = create();
    copy->onScroll = onScroll;
    copy->setEnabled(isEnabled());
    return copy;
}

}  // namespace eng

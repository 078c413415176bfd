// A scroll listener: the mouse wheel and a touchpad's two-finger scroll. Amounts are in
// wheel notches (a touchpad gives fractions); positive dy is away from the player (the
// wheel turned up), positive dx to the right. stopPropagation keeps it from later listeners.
#pragma once

#include <functional>

#include "engine/input/EventListener.h"

namespace eng {

class Event;

class EventListenerScroll : public EventListener {
public:
    static EventListenerScroll* create();  // autoreleased
    std::function<void(float dx, float dy, Event*)> onScroll;
    EventListenerScroll* clone() const override;

private:
    EventListenerScroll() : EventListener(Kind::Scroll) {}
};

}  // namespace eng

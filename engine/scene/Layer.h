// A full-screen container that screens and popups derive from: it sits at the origin with
// the visible size, ignores its anchor, and offers touch and key hooks. Nothing is
// registered for it: a layer binds listeners to these hooks itself when it wants them.
#pragma once

#include "engine/input/KeyCode.h"
#include "engine/scene/Node.h"

namespace eng {

class Event;
class Touch;

class Layer : public Node {
public:
    static Layer* create();
    bool init() override;

    virtual bool onTouchBegan(Touch*, Event*) { return false; }
    virtual void onTouchMoved(Touch*, Event*) {}
    virtual void onTouchEnded(Touch*, Event*) {}
    virtual void onTouchCancelled(Touch*, Event*) {}
    virtual void onKeyPressed(KeyCode, Event*) {}
    virtual void onKeyReleased(KeyCode, Event*) {}

protected:
    Layer() = default;
    template <class T, class... Args>
    friend T* createAutoreleased(Args&&... args);
};

}  // namespace eng

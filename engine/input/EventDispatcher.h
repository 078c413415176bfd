// Delivers touches and keys to listeners. Order for one event: fixed priorities below 0
// (lowest first), then listeners bound to nodes, from the node drawn on top to the one drawn
// at the bottom, then fixed priorities above 0 (lowest first). Listeners of nodes outside the
// running scene, or paused, hear nothing. Changes made from inside a handler take effect
// after the current event. The platforms feed it through dispatchTouch and dispatchKey.
#pragma once

#include <map>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/input/KeyCode.h"
#include "engine/input/Touch.h"

namespace eng {

class EventListener;
class Node;

class EventDispatcher {
public:
    EventDispatcher();
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // Both retain the listener; a listener can be registered once. False when refused
    // (null, already registered, null node, priority 0).
    bool addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    bool addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);

    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* node);
    void removeAllEventListeners();

    // Node listeners follow their node's pause state (Node::pause/resume, onEnter/onExit).
    void pauseEventListenersForTarget(Node* node);
    void resumeEventListenersForTarget(Node* node);

    // A touch report at design coordinates. Moves, ends and cancels of an id with no touch
    // down are ignored; a second Began for an id that is still down cancels the first.
    void dispatchTouch(TouchPhase phase, int id, Vec2 designPoint);
    // Cancels every touch that is down (the app going to the background).
    void cancelAllTouches();
    void dispatchKey(KeyCode key, bool pressed);
    // A wheel or touchpad scroll, in notches (see EventListenerScroll), to the scroll
    // listeners in hearing order.
    void dispatchScroll(float dx, float dy);

    std::size_t listenerCount() const;

private:
    struct ActiveTouch {
        RefPtr<Touch> touch;
        std::vector<RefPtr<EventListener>> claimers;  // in the order they claimed
    };

    // A snapshot in hearing order: handlers may add and remove listeners while it is walked;
    // a removed listener is skipped, an added one first hears the next event.
    std::vector<RefPtr<EventListener>> orderedListeners(int kind) const;
    bool canHear(const EventListener* listener) const;
    void deliverToClaimers(TouchPhase phase, int id, Vec2 designPoint);
    void dropStaleClaims();

    std::vector<RefPtr<EventListener>> listeners_;  // registered, in registration order
    std::map<int, ActiveTouch> touches_;
    unsigned long long nextSerial_ = 0;
    int depth_ = 0;
};

}  // namespace eng

// The base of touch and key listeners: a Ref the EventDispatcher retains while registered,
// with an enabled flag and the bookkeeping the dispatcher keeps on it.
#pragma once

#include "engine/base/Ref.h"

namespace eng {

class Node;

class EventListener : public Ref {
public:
    enum class Kind { TouchOneByOne, Keyboard, Scroll };

    // A disabled listener hears nothing, not even the rest of a touch it claimed.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    // A copy with the same handlers, unregistered (to bind the same handlers to another node).
    virtual EventListener* clone() const = 0;

    // --- dispatcher bookkeeping ---------------------------------------------------------
    bool isRegistered() const { return registered_; }
    bool isPaused() const { return paused_; }

protected:
    explicit EventListener(Kind kind) : kind_(kind) {}

private:
    friend class EventDispatcher;
    Kind kind_;
    bool enabled_ = true;
    bool registered_ = false;
    bool paused_ = false;
    Node* node_ = nullptr;
    int fixedPriority_ = 0;
    unsigned long long serial_ = 0;
};

}  // namespace eng

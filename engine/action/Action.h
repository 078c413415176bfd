// The base of everything a node can run over time: an Action is stepped by the
// ActionManager each frame until it reports done. FiniteTimeAction adds a duration, which
// the composite actions (Sequence, Spawn, Repeat) add up.
#pragma once

#include "engine/base/Ref.h"

namespace eng {

class Node;

class Action : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    // A fresh, unstarted copy (actions are single-use once started).
    virtual Action* clone() const = 0;

    // Binds the action to its node and resets its clock; called by the ActionManager.
    virtual void startWithTarget(Node* target);
    // Called once when the action ends or is removed; unbinds the node.
    virtual void stop();
    // Advances by dt seconds of frame time.
    virtual void step(float dt) = 0;
    // Applies progress t (0 at the start, 1 at the end) to the target.
    virtual void update(float t);
    virtual bool isDone() const { return true; }
    // Seconds of frame time from now during which stepping this action changes nothing the
    // player sees (a delay before the next round of an animation), so a loop that draws only
    // on change may sleep through them. 0 when it may change something every frame.
    virtual double quietFor() const { return 0; }

    // The node the action was started on, kept after stop() (for the manager's bookkeeping).
    Node* getOriginalTarget() const { return originalTarget_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }

protected:
    Action() = default;

    Node* target_ = nullptr;
    Node* originalTarget_ = nullptr;

private:
    int tag_ = kInvalidTag;
};

class FiniteTimeAction : public Action {
public:
    float getDuration() const { return duration_; }
    void setDuration(float seconds) { duration_ = seconds > 0 ? seconds : 0; }
    FiniteTimeAction* clone() const override = 0;
    // quietFor as it would be once the action has run `elapsed` of its duration; for the
    // composite actions, which drive their children by progress rather than by steps.
    virtual double quietFrom(double /*elapsed*/) const { return 0; }

protected:
    FiniteTimeAction() = default;
    float duration_ = 0;
};

}  // namespace eng

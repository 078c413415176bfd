// Easing wrappers: they run an inner action on a bent clock (t^rate in, t^(1/rate) out) and
// still end exactly where the inner action ends.
#pragma once

#include "engine/action/ActionInterval.h"

namespace eng {

class ActionEase : public ActionInterval {
public:
    ~ActionEase() override;
    void startWithTarget(Node* target) override;
    void stop() override;

protected:
    ActionEase() = default;
    bool initWithAction(ActionInterval* action, float rate);
    ActionInterval* inner_ = nullptr;  // retained
    float rate_ = 1;
};

// Slow start: progress t becomes t^rate.
class EaseIn : public ActionEase {
public:
    static EaseIn* create(ActionInterval* action, float rate);
    EaseIn* clone() const override;
    void update(float t) override;
};

// Slow end: progress t becomes t^(1/rate).
class EaseOut : public ActionEase {
public:
    static EaseOut* create(ActionInterval* action, float rate);
    EaseOut* clone() const override;
    void update(float t) override;
};

}  // namespace eng

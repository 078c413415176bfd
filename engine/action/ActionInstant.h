// Actions that happen at once: ActionInstant completes on its first step, and CallFunc runs
// a function (the usual end of a Sequence).
#pragma once

#include <functional>

#include "engine/action/Action.h"

namespace eng {

class ActionInstant : public FiniteTimeAction {
public:
    ActionInstant* clone() const override = 0;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return done_; }

protected:
    ActionInstant() = default;

private:
    bool done_ = false;
};

class CallFunc : public ActionInstant {
public:
    static CallFunc* create(std::function<void()> fn);
    CallFunc* clone() const override;
    void update(float t) override;

protected:
    CallFunc() = default;
    std::function<void()> fn_;
};

}  // namespace eng

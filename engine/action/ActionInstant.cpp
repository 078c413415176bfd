// Instant actions.
#include "engine/action/ActionInstant.h"

namespace eng {

void ActionInstant::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    done_ = false;
}

void ActionInstant::step(float) {
    if (done_) return;
    done_ = true;
    update(1);
}

CallFunc* CallFunc::create(std::function<void()> fn) {
    auto* action = new CallFunc();
    action->fn_ = std::move(fn);
    action->autorelease();
    return action;
}

CallFunc* CallFunc::clone() const {
    return create(fn_);
}

void CallFunc::update(float) {
    // A copy: the function may stop this very action and drop the last reference to it.
    if (auto fn = fn_) fn();
}

}  // namespace eng

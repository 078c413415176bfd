// Easing wrappers.
#include "engine/action/ActionEase.h"

#include <cmath>

namespace eng {

ActionEase::~ActionEase() {
    if (inner_) inner_->release();
}

bool ActionEase::initWithAction(ActionInterval* action, float rate) {
    if (!action) return false;
    // The wrapper keeps the clock for both: inner_ is only sent update() with the bent progress
    // and is not stepped itself.
    initWithDuration(action->getDuration());
    action->retain();
    inner_ = action;
    // A zero, negative or non-finite rate becomes 1, which leaves progress unbent and keeps 1 /
    // rate_ defined.
    rate_ = std::isfinite(rate) && rate > 0 ? rate : 1.0f;
    return true;
}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

void ActionEase::stop() {
    // A Blink cut short restores visibility in its own stop(), so the call has to reach inner_.
    inner_->stop();
    ActionInterval::stop();
}

EaseIn* EaseIn::create(ActionInterval* action, float rate) {
    if (!action) return nullptr;
    auto* ease = new EaseIn();
    ease->initWithAction(action, rate);
    ease->autorelease();
    return ease;
}

EaseIn* EaseIn::clone() const {
    return create(static_cast<ActionInterval*>(inner_->clone()), rate_);
}

void EaseIn::update(float t) {
    // With rate 2, t = 0.5 becomes 0.25.
    inner_->update(t >= 1 ? 1.0f : std::pow(t, rate_));
}

EaseOut* EaseOut::create(ActionInterval* action, float rate) {
    if (!action) return nullptr;
    auto* ease = new EaseOut();
    ease->initWithAction(action, rate);
    ease->autorelease();
    return ease;
}

EaseOut* EaseOut::clone() const {
    return create(static_cast<ActionInterval*>(inner_->clone()), rate_);
}

void EaseOut::update(float t) {
    // With rate 2, t = 0.25 becomes 0.5.
    inner_->update(t >= 1 ? 1.0f : std::pow(t, 1.0f / rate_));
}

}  // namespace eng

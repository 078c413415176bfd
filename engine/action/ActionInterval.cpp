// Timed actions and the composites that chain, overlap and repeat them. Composites drive
// their children through update(t) with progress computed from elapsed time in doubles, so
// boundaries fall on the frame where the summed frame times reach them.
#include "engine/action/ActionInterval.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Node.h"

namespace eng {

namespace {
// Keeps the concrete type, so a create function can finish in one return; whoever keeps the result
// retains it, as the composites do with their children.
template <class T>
T* autoreleased(T* action) {
    action->autorelease();
    return action;
}

// Negative, NaN and infinite durations become 0, which step() treats as already at the end.
float safeDuration(float d) {
    return std::isfinite(d) && d > 0 ? d : 0.0f;
}

float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// Composite children as retained raw pointers; nulls are dropped.
std::vector<FiniteTimeAction*> retainAll(const std::vector<FiniteTimeAction*>& actions) {
    std::vector<FiniteTimeAction*> kept;
    for (FiniteTimeAction* a : actions) {
        if (!a) continue;
        // Each retain is paid back in the composite's destructor. If all entries were null nothing
        // was retained, so create() can return null without cleaning up.
        a->retain();
        kept.push_back(a);
    }
    return kept;
}

std::vector<FiniteTimeAction*> cloneAll(const std::vector<FiniteTimeAction*>& actions) {
    std::vector<FiniteTimeAction*> copies;
    copies.reserve(actions.size());
    // Children were filtered by retainAll, so none is null here. The copies are not retained; the
    // create() that receives them does that.
    for (FiniteTimeAction* a : actions) copies.push_back(a->clone());
    return copies;
}
}  // namespace

// --- ActionInterval --------------------------------------------------------------------

bool ActionInterval::initWithDuration(float seconds) {
    setDuration(safeDuration(seconds));
    return true;
}

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    // Repeat and RepeatForever start the same inner action again each round, so the clock must
    // begin at zero every time.
    elapsed_ = 0;
    stepped_ = false;
}

void ActionInterval::step(float dt) {
    // Set even when dt is 0: isDone() waits for one step, so an action of no length still gets its
    // update(1) before it reports done.
    stepped_ = true;
    // A negative, NaN or infinite dt adds nothing, so the clock cannot run backwards.
    if (std::isfinite(dt) && dt > 0) elapsed_ += dt;
    const double d = getDuration();
    // The same slack as in isDone(), so the step that completes the action is also the one that
    // sends update(1).
    const bool end = d <= 0 || elapsed_ + kActionTimeEpsilon >= d;
    update(end ? 1.0f : static_cast<float>(elapsed_ / d));
}

bool ActionInterval::isDone() const {
    return stepped_ && elapsed_ + kActionTimeEpsilon >= getDuration();
}

// --- MoveTo / MoveBy -------------------------------------------------------------------

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    auto* a = new MoveTo();
    a->initWithDuration(duration);
    a->end_ = position;
    return autoreleased(a);
}

MoveTo* MoveTo::clone() const {
    return create(getDuration(), end_);
}

void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Read at the start rather than in create(), so a move inside a Sequence begins where the
    // previous child left the node.
    start_ = target->getPosition();
}

void MoveTo::update(float t) {
    if (!target_) return;
    // The end value is set directly because interpolation at 1 may miss it by a rounding error.
    if (t >= 1)
        target_->setPosition(end_);
    else
        target_->setPosition(Vec2(lerp(start_.x, end_.x, t), lerp(start_.y, end_.y, t)));
}

MoveBy* MoveBy::create(float duration, const Vec2& delta) {
    auto* a = new MoveBy();
    a->initWithDuration(duration);
    a->delta_ = delta;
    return autoreleased(a);
}

MoveBy* MoveBy::clone() const {
    return create(getDuration(), delta_);
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // All three begin at the node's position, so the first update counts as alone on the node
    // unless something moved it in between.
    start_ = lastIntended_ = lastSet_ = target->getPosition();
}

void MoveBy::update(float t) {
    if (!target_) return;
    const Vec2 intended = t >= 1 ? start_ + delta_ : start_ + delta_ * t;
    // Example on one axis with start 0 and delta 10: t = 0.5 sets 5, then another move adds 3 and
    // makes it 8. At t = 1 the current 8 differs from lastSet_ 5, so the result is 8 + (10 - 5) =
    // 13 and both moves count.
    const Vec2 current = target_->getPosition();
    // Alone on the node, land on the exact value; otherwise add our share to what others did.
    const Vec2 next = current == lastSet_ ? intended : current + (intended - lastIntended_);
    target_->setPosition(next);
    // lastIntended_ follows this move's own path, while lastSet_ is what the node was given; they
    // part once another move joins in.
    lastIntended_ = intended;
    lastSet_ = next;
}

// --- fades -----------------------------------------------------------------------------

FadeTo* FadeTo::create(float duration, std::uint8_t opacity) {
    auto* a = new FadeTo();
    a->initWithDuration(duration);
    a->to_ = opacity;
    return autoreleased(a);
}

FadeTo* FadeTo::clone() const {
    return create(getDuration(), to_);
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    from_ = target->getOpacity();
}

void FadeTo::update(float t) {
    if (!target_) return;
    if (t >= 1) {
        target_->setOpacity(to_);
        return;
    }
    const float v = lerp(from_, to_, t);
    // Rounded, then clamped before the narrowing cast so that no value can wrap. From 0 to 255, t
    // = 0.5 gives 127.5, which becomes 128.
    target_->setOpacity(static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)));
}

FadeIn* FadeIn::create(float duration) {
    auto* a = new FadeIn();
    a->initWithDuration(duration);
    a->to_ = 255;
    return autoreleased(a);
}

FadeIn* FadeIn::clone() const {
    // The duration is enough: create() sets to_ again and from_ is read at the start.
    return create(getDuration());
}

FadeOut* FadeOut::create(float duration) {
    auto* a = new FadeOut();
    a->initWithDuration(duration);
    a->to_ = 0;
    return autoreleased(a);
}

FadeOut* FadeOut::clone() const {
    return create(getDuration());
}

// --- ScaleTo / RotateTo ----------------------------------------------------------------

ScaleTo* ScaleTo::create(float duration, float scale) {
    return create(duration, scale, scale);
}

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    auto* a = new ScaleTo();
    a->initWithDuration(duration);
    a->endX_ = scaleX;
    a->endY_ = scaleY;
    return autoreleased(a);
}

ScaleTo* ScaleTo::clone() const {
    return create(getDuration(), endX_, endY_);
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}

void ScaleTo::update(float t) {
    if (!target_) return;
    if (t >= 1) {
        target_->setScale(endX_, endY_);
        return;
    }
    target_->setScale(lerp(startX_, endX_, t), lerp(startY_, endY_, t));
}

RotateTo* RotateTo::create(float duration, float degrees) {
    auto* a = new RotateTo();
    a->initWithDuration(duration);
    a->end_ = degrees;
    return autoreleased(a);
}

RotateTo* RotateTo::clone() const {
    return create(getDuration(), end_);
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation();
    // fmod leaves a difference between -360 and 360, and the two corrections bring it within -180
    // to 180. From 350 to 10 it is -340, then 20, so the node turns 20 degrees forward instead of
    // 340 back.
    float diff = std::fmod(end_ - start_, 360.0f);
    if (diff > 180) diff -= 360;
    if (diff < -180) diff += 360;
    delta_ = diff;
}

void RotateTo::update(float t) {
    if (!target_) return;
    // start_ + delta_ may be a full turn away from end_: 350 + 20 is 370, while the last update
    // leaves the node at 10.
    target_->setRotation(t >= 1 ? end_ : start_ + delta_ * t);
}

// --- DelayTime / Blink -----------------------------------------------------------------

DelayTime* DelayTime::create(float duration) {
    auto* a = new DelayTime();
    a->initWithDuration(duration);
    return autoreleased(a);
}

double DelayTime::quietFrom(double elapsed) const {
    // A delay changes nothing, so all of its remaining time is quiet.
    return std::max(0.0, double(getDuration()) - elapsed);
}

DelayTime* DelayTime::clone() const {
    return create(getDuration());
}

Blink* Blink::create(float duration, int times) {
    auto* a = new Blink();
    a->initWithDuration(duration);
    // At least one blink, because update() divides by times_.
    a->times_ = times > 0 ? times : 1;
    return autoreleased(a);
}

Blink* Blink::clone() const {
    return create(getDuration(), times_);
}

void Blink::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    originalVisible_ = target->isVisible();
}

void Blink::update(float t) {
    if (!target_) return;
    if (t >= 1) {
        target_->setVisible(originalVisible_);
        return;
    }
    // Each blink is a hidden half followed by a shown half.
    const double slice = 1.0 / times_;
    // With two blinks a slice is 0.5: t = 0.2 is hidden, 0.3 is past the middle at 0.25 and shown,
    // and 0.6 leaves 0.1, hidden again.
    const double m = std::fmod(static_cast<double>(t), slice);
    target_->setVisible(m > slice / 2);
}

void Blink::stop() {
    // Without this a blink stopped in a hidden half would leave the node invisible. It must come
    // before the base stop(), which clears target_.
    if (target_) target_->setVisible(originalVisible_);
    ActionInterval::stop();
}

// --- Sequence --------------------------------------------------------------------------

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    std::vector<FiniteTimeAction*> kept = retainAll(actions);
    if (kept.empty()) return nullptr;
    auto* seq = new Sequence();
    seq->actions_ = std::move(kept);
    double total = 0;
    for (FiniteTimeAction* a : seq->actions_) {
        // Offsets are summed in double: children of 0.5, 1 and 0.25 s start at 0, 0.5 and 1.5, for
        // a total of 1.75.
        seq->starts_.push_back(total);
        total += a->getDuration();
    }
    seq->initWithDuration(static_cast<float>(total));
    return autoreleased(seq);
}

Sequence::~Sequence() {
    for (FiniteTimeAction* a : actions_) a->release();
}

Sequence* Sequence::clone() const {
    return create(cloneAll(actions_));
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // No child is started here; update() starts each one when its turn comes, so it reads the node
    // as the earlier children left it.
    current_ = 0;
    currentStarted_ = false;
}

void Sequence::update(float t) {
    if (!target_) return;
    // Children keep their own (float) durations; the running time is measured against their
    // start offsets so that an early child's end feeds the next one within the same frame.
    const double total = starts_.back() + actions_.back()->getDuration();
    const double time = t >= 1 ? total : static_cast<double>(t) * total;
    // target_ is tested on each pass because a child's callback may stop this sequence, which
    // clears it.
    while (current_ < actions_.size() && target_) {
        FiniteTimeAction* child = actions_[current_];
        const double start = starts_[current_];
        const double d = child->getDuration();
        if (!currentStarted_) {
            child->startWithTarget(target_);
            currentStarted_ = true;
        }
        // A long frame skips no child: each is started, sent update(1) and stopped in order. With
        // children of 0.1 and 0.2 s and time at 0.15, the first finishes and the second starts at
        // 0.05 / 0.2 = 0.25.
        if (t >= 1 || d <= 0 || time + kActionTimeEpsilon >= start + d) {
            child->update(1);
            child->stop();
            ++current_;
            currentStarted_ = false;
            continue;
        }
        // The slack can end the previous child slightly early, putting time just before this
        // child's start; max keeps progress from going negative.
        child->update(static_cast<float>(std::max(0.0, time - start) / d));
        break;
    }
}

double Sequence::quietFrom(double elapsed) const {
    // The child running at `elapsed`, quiet at most until it ends: the next one may change
    // something as it starts.
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        const double end = starts_[i] + actions_[i]->getDuration();
        if (elapsed + kActionTimeEpsilon >= end) continue;
        const double local = std::max(0.0, elapsed - starts_[i]);
        // For a 1 s delay followed by a fade, elapsed 0.4 gives 0.6.
        return std::min(actions_[i]->quietFrom(local), end - elapsed);
    }
    return 0;
}

void Sequence::stop() {
    // Only a child that has started and not finished still needs stop(): earlier ones got it in
    // update(), later ones never began.
    if (currentStarted_ && current_ < actions_.size()) actions_[current_]->stop();
    currentStarted_ = false;
    ActionInterval::stop();
}

// --- Spawn -----------------------------------------------------------------------------

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
    std::vector<FiniteTimeAction*> kept = retainAll(actions);
    if (kept.empty()) return nullptr;
    auto* spawn = new Spawn();
    float longest = 0;
    for (FiniteTimeAction* a : kept) longest = std::max(longest, a->getDuration());
    spawn->actions_ = std::move(kept);
    spawn->initWithDuration(longest);
    return autoreleased(spawn);
}

Spawn::~Spawn() {
    for (FiniteTimeAction* a : actions_) a->release();
}

Spawn* Spawn::clone() const {
    return create(cloneAll(actions_));
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    finished_.assign(actions_.size(), false);
    // All children start before any is updated, so they read the same initial state of the node.
    for (FiniteTimeAction* a : actions_) a->startWithTarget(target);
}

void Spawn::update(float t) {
    const double time = static_cast<double>(t) * getDuration();
    for (std::size_t i = 0; i < actions_.size() && target_; ++i) {
        // A finished child gets nothing more, so a CallFunc runs once and a short child's end
        // value is not written again.
        if (finished_[i]) continue;
        FiniteTimeAction* child = actions_[i];
        const double d = child->getDuration();
        if (t >= 1 || d <= 0 || time + kActionTimeEpsilon >= d) {
            child->update(1);
            child->stop();
            finished_[i] = true;
        } else {
            // Progress is relative to the child's own length: with children of 1 and 2 s, t = 0.25
            // means 0.5 s, so they get 0.5 and 0.25.
            child->update(static_cast<float>(time / d));
        }
    }
}

void Spawn::stop() {
    // finished_ is still empty if the spawn never started, hence the size test. Marking all as
    // finished afterwards keeps a second stop() from reaching the children again.
    for (std::size_t i = 0; i < actions_.size(); ++i)
        if (i < finished_.size() && !finished_[i]) actions_[i]->stop();
    finished_.assign(actions_.size(), true);
    ActionInterval::stop();
}

// --- Repeat / RepeatForever ------------------------------------------------------------

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
    if (!action) return nullptr;
    auto* rep = new Repeat();
    action->retain();
    rep->inner_ = action;
    rep->times_ = times;
    // With times 0 the duration is 0 and update() runs no round.
    rep->initWithDuration(static_cast<float>(static_cast<double>(action->getDuration()) * times));
    return autoreleased(rep);
}

Repeat::~Repeat() {
    if (inner_) inner_->release();
}

Repeat* Repeat::clone() const {
    return create(inner_->clone(), times_);
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    completed_ = 0;
    innerRunning_ = false;
}

void Repeat::update(float t) {
    const double d = inner_->getDuration();
    const double time = static_cast<double>(t) * d * times_;
    while (completed_ < times_ && target_) {
        if (!innerRunning_) {
            // Starting anew each round makes the inner action read the node again, so a repeated
            // MoveBy travels on from where the last round ended.
            inner_->startWithTarget(target_);
            innerRunning_ = true;
        }
        const double loopStart = completed_ * d;
        // With an inner length of 0.5 s, time 1.2 completes two rounds and gives the third 0.2 /
        // 0.5 = 0.4. An inner action of no length runs all its rounds in the first update.
        if (t >= 1 || d <= 0 || time + kActionTimeEpsilon >= loopStart + d) {
            inner_->update(1);
            inner_->stop();
            innerRunning_ = false;
            ++completed_;
            continue;
        }
        inner_->update(static_cast<float>(std::max(0.0, time - loopStart) / d));
        break;
    }
}

double Repeat::quietFrom(double elapsed) const {
    const double d = inner_->getDuration();
    if (d <= 0) return 0;
    // With rounds of 0.5 s, elapsed 1.2 is 0.2 into the third, so the answer is at most 0.3: the
    // next round may change something as it starts.
    const double local = std::fmod(std::max(0.0, elapsed), d);
    return std::min(inner_->quietFrom(local), d - local);
}

void Repeat::stop() {
    // Between rounds the inner action has already been stopped by update().
    if (innerRunning_) inner_->stop();
    innerRunning_ = false;
    ActionInterval::stop();
}

// Needs an ActionInterval because step() reads the inner action's elapsed time to carry over what
// is left.
RepeatForever* RepeatForever::create(ActionInterval* action) {
    if (!action) return nullptr;
    auto* rep = new RepeatForever();
    action->retain();
    rep->inner_ = action;
    return autoreleased(rep);
}

RepeatForever::~RepeatForever() {
    if (inner_) inner_->release();
}

RepeatForever* RepeatForever::clone() const {
    return create(inner_->clone());
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    inner_->startWithTarget(target);
}

void RepeatForever::step(float dt) {
    if (!target_) return;
    // Unlike Repeat, this steps the inner action on its own clock, as there is no total duration
    // to take progress from.
    inner_->step(dt);
    // Bounded: an inner action of no length runs one round per frame.
    for (int round = 0; round < 1000 && target_ && inner_->isDone(); ++round) {
        // Taken before the restart, which sets elapsed time back to 0. An inner action of 0.5 s
        // standing at 0.45 and stepped by 0.1 leaves 0.05 for the new round; a frame spanning
        // several rounds passes through here for each.
        const double over = inner_->getElapsed() - inner_->getDuration();
        inner_->stop();
        inner_->startWithTarget(target_);
        if (inner_->getDuration() <= 0) break;
        // The round ended in this frame (perhaps a hair early, within the slack): the next
        // round starts now, so whatever sits at its very beginning happens in this frame.
        inner_->step(static_cast<float>(std::max(over, 0.0)));
    }
}

double RepeatForever::quietFor() const {
    const double left = double(inner_->getDuration()) - inner_->getElapsed();
    // Capped at the end of the round, since the restart may change the node.
    return left > 0 ? std::min(inner_->quietFor(), left) : 0.0;
}

void RepeatForever::stop() {
    inner_->stop();
    Action::stop();
}

}  // namespace eng

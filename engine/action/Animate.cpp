/*
 * Plays a list of sprite frames on a Sprite by turning the action's progress into a frame index.
 * The Animation holds the frames, delay and loop count, and can be shared by several Animate
 * actions, each keeping its own sprite and last shown index. Starting records the sprite's current
 * frame, updates swap frames only when the index changes, and stopping can put the recorded frame
 * back.
 */
#include "engine/action/Animate.h"

#include <algorithm>
#include <cmath>

#include "engine/asset/SpriteFrameCache.h"
#include "engine/scene/Sprite.h"

namespace eng {

Animation* Animation::create(const std::vector<SpriteFrame*>& frames, float delayPerUnit,
                             unsigned loops) {
    // Written as a negation so that NaN is refused too.
    if (!(delayPerUnit > 0)) return nullptr;
    auto* a = new Animation();
    for (SpriteFrame* f : frames) a->addSpriteFrame(f);
    if (a->frames_.empty()) {
        a->release();
        return nullptr;
    }
    a->delay_ = delayPerUnit;
    a->loops_ = loops == 0 ? 1 : loops;
    a->autorelease();
    return a;
}

void Animation::addSpriteFrame(SpriteFrame* frame) {
    frames_.pushBack(frame);
}

Animate* Animate::create(Animation* animation) {
    if (!animation || animation->getFrames().empty()) return nullptr;
    auto* a = new Animate();
    a->animation_ = animation;
    // The length is fixed here: 3 frames of 0.1 s played twice last 0.6 s.
    a->initWithDuration(animation->getDuration() * float(animation->getLoops()));
    a->autorelease();
    return a;
}

Animate* Animate::clone() const {
    return create(animation_.get());
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    sprite_ = dynamic_cast<Sprite*>(target);
    original_ = sprite_ ? sprite_->getSpriteFrame() : nullptr;
    // No index equals -1, so the first update always sets a frame.
    shown_ = -1;
}

int Animate::frameIndexAt(float t) const {
    int count = int(animation_->getFrames().size());
    int total = count * int(animation_->getLoops());
    // Each frame owns [k, k+1) of the timeline; the very end shows the last frame.
    int step = int(std::floor(std::clamp(t, 0.0f, 1.0f) * float(total) + 1e-4f));
    step = std::min(step, total - 1);
    return step % count;
}

void Animate::update(float t) {
    if (!sprite_) return;
    int index = frameIndexAt(t);
    if (index == shown_) return;
    shown_ = index;
    sprite_->setSpriteFrame(animation_->getFrames()[std::size_t(index)]);
}

double Animate::quietFrom(double elapsed) const {
    const double d = getDuration();
    const int total = int(animation_->getFrames().size()) * int(animation_->getLoops());
    if (d <= 0 || total <= 0) return 0;
    const double unit = d / total;
    // For 0.1 s units and 0.25 s elapsed, k is 2 and the next frame is due in 0.05 s. The nudge
    // matches the one in frameIndexAt().
    const double k = std::floor(std::max(0.0, elapsed) / unit + 1e-4);
    return std::max(0.0, std::min((k + 1) * unit, d) - elapsed);
}

void Animate::stop() {
    if (sprite_ && animation_->getRestoreOriginalFrame() && original_)
        sprite_->setSpriteFrame(original_.get());
    // With no sprite, a later update() does nothing until the action is started again.
    sprite_ = nullptr;
    original_.reset();
    ActionInterval::stop();
}

}  // namespace eng

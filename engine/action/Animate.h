// Frame animation: an Animation is a list of sprite frames shown for a fixed time each, and
// Animate is the action that plays it on a Sprite (the hint arrow, sparkles, the logo).
#pragma once

#include <string>
#include <vector>

#include "engine/action/ActionInterval.h"
#include "engine/asset/SpriteFrame.h"
#include "engine/base/RefList.h"

namespace eng {

class Animation : public Ref {
public:
    // `delayPerUnit`: seconds each frame shows; `loops`: how many times the list plays (0 is
    // taken as 1). Null frames are skipped; null when no frame is left or the delay is not
    // positive.
    static Animation* create(const std::vector<SpriteFrame*>& frames, float delayPerUnit,
                             unsigned loops = 1);

    void addSpriteFrame(SpriteFrame* frame);
    const RefList<SpriteFrame>& getFrames() const { return frames_; }
    unsigned getLoops() const { return loops_; }
    // One pass over the frames.
    float getDuration() const { return delay_ * float(frames_.size()); }
    // Whether the sprite gets back the frame it showed before when the animation ends.
    void setRestoreOriginalFrame(bool restore) { restore_ = restore; }
    bool getRestoreOriginalFrame() const { return restore_; }

private:
    Animation() = default;
    RefList<SpriteFrame> frames_;
    float delay_ = 0;
    unsigned loops_ = 1;
    bool restore_ = false;
};

class Sprite;

class Animate : public ActionInterval {
public:
    // Null without an animation. Lasts loops * frames * delay seconds.
    static Animate* create(Animation* animation);
    Animate* clone() const override;
    Animation* getAnimation() const { return animation_.get(); }

    // Does nothing on a target that is not a Sprite.
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    // Until the next frame is due.
    double quietFrom(double elapsed) const override;

    // The frame index shown at progress t (for tests and for callers that sync to it).
    int frameIndexAt(float t) const;

private:
    Animate() = default;
    RefPtr<Animation> animation_;
    RefPtr<SpriteFrame> original_;
    Sprite* sprite_ = nullptr;
    int shown_ = -1;
};

}  // namespace eng

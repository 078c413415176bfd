// Actions that take time: the ActionInterval base (frame time in, progress 0..1 out) and the
// concrete moves, fades, scales, rotations, delays, blinks and the composites that chain or
// repeat them. Each ends exactly on its end value; leftover frame time flows into what follows.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "engine/action/Action.h"
#include "engine/base/Geometry.h"

namespace eng {

// Frame times are float; sums of them are compared with this much slack so that, say, six
// 1/60 s frames complete a 0.1 s action instead of seven.
inline constexpr double kActionTimeEpsilon = 1e-5;

class ActionInterval : public FiniteTimeAction {
public:
    // The base of frame animations and other time-driven effects: derived classes override
    // update(t) (and clone); step() turns frame time into t.
    bool initWithDuration(float seconds);

    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override;
    ActionInterval* clone() const override = 0;
    // Not stepped yet: 0, so its first step comes at once.
    double quietFor() const override { return stepped_ ? quietFrom(elapsed_) : 0; }

    double getElapsed() const { return elapsed_; }

protected:
    ActionInterval() = default;

private:
    double elapsed_ = 0;
    bool stepped_ = false;
};

class MoveTo : public ActionInterval {
public:
    static MoveTo* create(float duration, const Vec2& position);
    MoveTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    Vec2 end_, start_;
};

// Relative move; several running on one node add up.
class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& delta);
    MoveBy* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    // What this move last asked for and what it last set, so moves by others in between
    // are kept instead of overwritten.
    Vec2 delta_, start_, lastIntended_, lastSet_;
};

class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, std::uint8_t opacity);
    FadeTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    std::uint8_t to_ = 255, from_ = 255;
};

// Fades to 255 / to 0 from whatever opacity the node has when it starts.
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);
    FadeIn* clone() const override;
};

class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);
    FadeOut* clone() const override;
};

class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float scale);
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    ScaleTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    float endX_ = 1, endY_ = 1, startX_ = 1, startY_ = 1;
};

// Turns the shorter way round to the given angle (degrees, clockwise).
class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float duration, float degrees);
    RotateTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    float end_ = 0, start_ = 0, delta_ = 0;
};

class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);
    DelayTime* clone() const override;
    void update(float) override {}
    double quietFrom(double elapsed) const override;
};

// Toggles visibility `times` times over the duration; restores the node's visibility at the end.
class Blink : public ActionInterval {
public:
    static Blink* create(float duration, int times);
    Blink* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

protected:
    int times_ = 1;
    bool originalVisible_ = true;
};

// Runs its actions one after the other.
class Sequence : public ActionInterval {
public:
    // Sequence::create(a, b, c); a trailing nullptr is accepted and ignored. Null when empty.
    template <class... Actions>
    requires(sizeof...(Actions) > 0 && (std::is_convertible_v<Actions, FiniteTimeAction*> &&
                                        ...)) static Sequence* create(Actions... actions) {
        return create(std::vector<FiniteTimeAction*>{static_cast<FiniteTimeAction*>(actions)...});
    }
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    ~Sequence() override;

    Sequence* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    double quietFrom(double elapsed) const override;

protected:
    Sequence() = default;
    std::vector<FiniteTimeAction*> actions_;  // retained
    std::vector<double> starts_;
    std::size_t current_ = 0;  // first action not yet finished
    bool currentStarted_ = false;
};

// Runs its actions side by side; lasts as long as the longest.
class Spawn : public ActionInterval {
public:
    template <class... Actions>
    requires(sizeof...(Actions) > 0 && (std::is_convertible_v<Actions, FiniteTimeAction*> &&
                                        ...)) static Spawn* create(Actions... actions) {
        return create(std::vector<FiniteTimeAction*>{static_cast<FiniteTimeAction*>(actions)...});
    }
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
    ~Spawn() override;

    Spawn* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

protected:
    Spawn() = default;
    std::vector<FiniteTimeAction*> actions_;  // retained
    std::vector<bool> finished_;
};

// Runs an action `times` times back to back.
class Repeat : public ActionInterval {
public:
    static Repeat* create(FiniteTimeAction* action, unsigned times);
    ~Repeat() override;

    Repeat* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    double quietFrom(double elapsed) const override;

protected:
    Repeat() = default;
    FiniteTimeAction* inner_ = nullptr;  // retained
    unsigned times_ = 1;
    unsigned completed_ = 0;
    bool innerRunning_ = false;
};

// Restarts its action whenever it ends, carrying the leftover time into the next round.
class RepeatForever : public Action {
public:
    static RepeatForever* create(ActionInterval* action);
    ~RepeatForever() override;

    RepeatForever* clone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void stop() override;
    bool isDone() const override { return false; }
    double quietFor() const override;

protected:
    RepeatForever() = default;
    ActionInterval* inner_ = nullptr;  // retained
};

}  // namespace eng

/*
 * Turns what the screen drivers ask for into touches, pauses, pictures and an outcome. A driver's
 * gestures are only queued and its waits only set a deadline; tick() plays the queue out first,
 * then finds the driver for the running scene and lets it plan again once the deadline has passed.
 * Time is counted in ticks of 1/60 s, not read from a real clock. finish() or fail() settles the
 * outcome, and whichever comes first stands.
 */
#include "Autoplayer.h"

#include <cmath>
#include <cstdio>

#include "AgreeDriver.h"
#include "PuzzleDriver.h"
#include "RoadDrivers.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/Touch.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace autoplay {

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr float kDegrees = 3.14159265f / 180;

// A person's hand: a little hold before moving, and moves spread over more frames.
int paced(const Settings& s, int frames) {
    return s.humanPace ? frames * 3 : frames;
}

}  // namespace

// ---- Context helpers ----------------------------------------------------------------------

void Context::tap(eng::Vec2 at) {
    const Settings& s = settings();
    perform({{TouchStep::Down, at, paced(s, 2)}, {TouchStep::Up, at, paced(s, 2)}});
}

void Context::drag(eng::Vec2 from, eng::Vec2 to, int steps) {
    const Settings& s = settings();
    if (steps < 1) steps = 1;
    if (s.humanPace) steps *= 2;
    Gesture g;
    g.push_back({TouchStep::Down, from, paced(s, 2)});
    for (int i = 1; i <= steps; ++i) {
        float t = float(i) / float(steps);
        // At human pace a move takes 2 ticks and there are twice as many, so 6 steps over 6 ticks
        // become 12 steps over 24.
        g.push_back({TouchStep::Move, from + (to - from) * t, paced(s, 1) > 1 ? 2 : 1});
    }
    g.push_back({TouchStep::Up, to, paced(s, 2)});
    perform(std::move(g));
}

void Context::arc(eng::Vec2 centre, float radius, float fromDegrees, float turnDegrees) {
    const Settings& s = settings();
    // 0 degrees is straight above the centre and angles grow clockwise: 90 gives (radius, 0).
    auto at = [&](float degrees) {
        return centre +
               eng::Vec2(std::sin(degrees * kDegrees), std::cos(degrees * kDegrees)) * radius;
    };
    // Small steps, so no single step crosses the half turn the ring's wrap would misread.
    int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(turnDegrees) / 9.0f)));
    if (s.humanPace) steps *= 2;
    Gesture g;
    g.push_back({TouchStep::Down, at(fromDegrees), paced(s, 2)});
    for (int i = 1; i <= steps; ++i)
        g.push_back({TouchStep::Move, at(fromDegrees + turnDegrees * float(i) / float(steps)),
                     paced(s, 1) > 1 ? 2 : 1});
    g.push_back({TouchStep::Up, at(fromDegrees + turnDegrees), paced(s, 2)});
    perform(std::move(g));
}

// ---- Autoplayer ---------------------------------------------------------------------------

Autoplayer::Autoplayer(Settings settings, Shooter shoot, int firstShot)
    : settings_(std::move(settings)), shoot_(std::move(shoot)), shots_(firstShot) {}

Autoplayer::~Autoplayer() = default;

void Autoplayer::addDriver(std::unique_ptr<ScreenDriver> driver) {
    if (driver) drivers_.push_back(std::move(driver));
}

void Autoplayer::addStandardDrivers() {
    // Order matters: tick() takes the first driver that recognises the scene.
    addDriver(std::make_unique<AgreeDriver>());
    if (walksTheRoad(settings_)) addRoadDrivers(*this);
    addDriver(std::make_unique<PuzzleDriver>());
}

eng::Scene* Autoplayer::scene() const {
    return eng::Director::getInstance()->getRunningScene();
}

void Autoplayer::perform(Gesture gesture) {
    for (TouchStep& step : gesture) steps_.push_back(step);
}

void Autoplayer::wait(double seconds) {
    // Measured from now, not from the end of the queued gesture, so the two run side by side. A
    // shorter wait never cuts a longer one.
    if (seconds > 0) waitUntil_ = std::max(waitUntil_, clock_ + seconds);
}

void Autoplayer::screenshot(const std::string& what) {
    // A long run (hundreds of stages) keeps the pictures of its start; that is what shows
    // every kind of screen and popup it meets.
    if (!shoot_ || shots_ >= kShotLimit) return;
    char name[96];
    // Numbering starts at firstShot + 1, so shots of earlier parts count towards kShotLimit too.
    std::snprintf(name, sizeof name, "autoplay-%03d-%s", ++shots_, what.c_str());
    shoot_(name);
}

void Autoplayer::report(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void Autoplayer::finish() {
    if (done_) return;
    done_ = true;
    status_ = 0;
}

void Autoplayer::fail(const std::string& reason) {
    if (done_) return;
    // Goes past screenshot() and its limit, so a long run still gets this picture.
    if (shoot_) shoot_("autoplay-failed");  // what the player saw when it gave up
    done_ = true;
    status_ = 1;
    failure_ = reason;
    std::fprintf(stderr, "tilecrafter: autoplay: %s\n", reason.c_str());
}

void Autoplayer::runStep() {
    TouchStep step = steps_.front();
    steps_.pop_front();
    eng::EventDispatcher* events = eng::Director::getInstance()->getEventDispatcher();
    switch (step.kind) {
        case TouchStep::Down:
            events->dispatchTouch(eng::TouchPhase::Began, 0, step.at);
            fingerDown_ = true;
            break;
        case TouchStep::Move:
            // A move or a lift with no finger down is dropped, so the engine never gets one for a
            // touch that did not begin.
            if (fingerDown_) events->dispatchTouch(eng::TouchPhase::Moved, 0, step.at);
            break;
        case TouchStep::Up:
            if (fingerDown_) events->dispatchTouch(eng::TouchPhase::Ended, 0, step.at);
            fingerDown_ = false;
            break;
        case TouchStep::Pause:
            break;
    }
    fingerAt_ = step.at;
    // The tick that dispatched the step counts as its first frame: 2 frames leave 1 idle tick.
    stepFrames_ = std::max(0, step.frames - 1);
}

void Autoplayer::tick() {
    if (done_) return;
    clock_ += kFrame;
    eng::Scene* running = scene();

    // No driver is asked while a gesture is under way, even when the scene changes in the middle,
    // so a press is followed by its release.
    if (!steps_.empty() || stepFrames_ > 0) {
        if (stepFrames_ > 0) {
            --stepFrames_;
            return;
        }
        runStep();
        return;
    }

    ScreenDriver* driver = nullptr;
    for (auto& d : drivers_)
        if (running && d->recognises(running)) {
            driver = d.get();
            break;
        }
    if (!driver) {
        if (unknownSince_ < 0) unknownSince_ = clock_;
        if (clock_ - unknownSince_ > kUnknownSceneLimit)
            fail("no driver knows the screen that is running");
        return;
    }
    unknownSince_ = -1;
    // A new scene drops the wait the old one left and gets onScreenShown() at least a tick before
    // its first plan(). The pointer is only compared, never followed, as the old scene may be
    // gone.
    if (running != lastScene_) {
        lastScene_ = running;
        waitUntil_ = clock_;
        driver->onScreenShown(*this);
        return;
    }
    if (clock_ < waitUntil_) return;
    driver->plan(*this);
}

}  // namespace autoplay

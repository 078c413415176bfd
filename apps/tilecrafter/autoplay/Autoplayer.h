// The built-in player's runner: owns the screen drivers, performs their gestures through the
// engine's touch dispatch one step per frame, and keeps the run's outcome. The program calls
// tick() once after every frame (headless) or from a per-frame timer (window), and ends the
// program (or starts the next part of a demo) once isDone().
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ScreenDriver.h"

namespace autoplay {

class Autoplayer : public Context {
public:
    // `shoot(name)` writes a screenshot of the current frame; empty in a window.
    using Shooter = std::function<void(const std::string& name)>;

    // Screenshots are numbered on from `firstShot`, so the parts of a demo run in order.
    Autoplayer(Settings settings, Shooter shoot, int firstShot = 0);
    ~Autoplayer() override;

    void addDriver(std::unique_ptr<ScreenDriver> driver);
    // The drivers of the screens this program knows (the puzzle screen and its popups).
    void addStandardDrivers();

    // One frame has passed (1/60 s of game time).
    void tick();
    bool isDone() const { return done_; }
    // 0 after finish(), 1 after fail().
    int status() const { return status_; }
    int shotsTaken() const { return shots_; }
    const std::string& failure() const { return failure_; }

    // Context
    eng::Scene* scene() const override;
    const Settings& settings() const override { return settings_; }
    double now() const override { return clock_; }
    void perform(Gesture gesture) override;
    void wait(double seconds) override;
    void screenshot(const std::string& what) override;
    void report(const std::string& line) override;
    void finish() override;
    void fail(const std::string& reason) override;
    int& cleared() override { return cleared_; }

    static constexpr int kShotLimit = 60;
    // A scene no driver knows for this long ends the run.
    static constexpr double kUnknownSceneLimit = 20.0;

private:
    void runStep();

    Settings settings_;
    Shooter shoot_;
    std::vector<std::unique_ptr<ScreenDriver>> drivers_;
    std::deque<TouchStep> steps_;
    int stepFrames_ = 0;  // frames still to wait after the last step
    double clock_ = 0;
    double waitUntil_ = 0;
    const void* lastScene_ = nullptr;
    double unknownSince_ = -1;
    int shots_ = 0;
    int cleared_ = 0;
    bool done_ = false;
    int status_ = 0;
    std::string failure_;
    bool fingerDown_ = false;
    eng::Vec2 fingerAt_;
};

}  // namespace autoplay

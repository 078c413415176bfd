// The built-in player (--autoplay) plays the game as a person would: it looks at the running
// screen, decides what to do, and does it with touches that take the mouse's road into the
// engine (the event dispatcher, at design coordinates). It never writes game state.
//
// It is a small framework of per-screen drivers. Each driver knows one screen (and the
// popups that screen opens) and is asked, whenever the player is idle, what to do next:
//
//     class MenuDriver : public autoplay::ScreenDriver {
//     public:
//         const char* name() const override { return "menu"; }
//         bool recognises(const eng::Scene* scene) const override;   // is it my screen?
//         void onScreenShown(autoplay::Context& ctx) override;       // a new scene came up
//         void plan(autoplay::Context& ctx) override {               // idle: act once
//             ctx.screenshot("menu");
//             ctx.tap({240, 400});
//             ctx.wait(0.5);
//         }
//     };
//     player.addDriver(std::make_unique<MenuDriver>());
//
// Rules for drivers:
// - Read the screen (its nodes, the getters a screen offers); never call its actions or write
//   game state: every change goes through Context::perform and its helpers.
// - plan() queues at most a few gestures and returns; the player runs them one step per frame
//   (slower in a window, so a person can follow) and calls plan() again when they are done
//   and any wait has passed.
// - A driver that cannot go on calls ctx.fail(reason); one that has done what was asked calls
//   ctx.finish(). The program then ends with status 1 or 0.
// - The first driver (in the order added) that recognises the running scene drives it. A
//   scene nobody recognises for a while ends the run as a failure.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Geometry.h"

namespace eng {
class Scene;
}  // namespace eng

namespace autoplay {

// What the player was asked to do on the command line.
struct Settings {
    std::string modeName;    // the mode's English name in lower case
    int mode = 0;            // its number
    int stage = 1;           // the first stage
    int stages = 1;          // how many stages to clear in all
    bool humanPace = false;  // in a window: slow enough to follow
};

// One step of a one-finger gesture, in design units. `frames` is how many frames pass after
// the step (at least one for moves, so per-frame logic sees the drag as a player's would).
struct TouchStep {
    enum Kind { Down, Move, Up, Pause } kind = Pause;
    eng::Vec2 at;
    int frames = 1;
};
using Gesture = std::vector<TouchStep>;

class Context {
public:
    virtual ~Context() = default;

    virtual eng::Scene* scene() const = 0;
    virtual const Settings& settings() const = 0;
    // Game seconds since the player started.
    virtual double now() const = 0;

    virtual void perform(Gesture gesture) = 0;
    // No plan() call for this long (game seconds).
    virtual void wait(double seconds) = 0;
    // A screenshot of the frame now on screen, named after `what` (headless runs only).
    virtual void screenshot(const std::string& what) = 0;
    // One line on standard output (the "cleared" lines).
    virtual void report(const std::string& line) = 0;
    virtual void finish() = 0;
    virtual void fail(const std::string& reason) = 0;

    // Stages cleared so far in this run, across screens.
    virtual int& cleared() = 0;

    // Helpers built on perform(); steps are scaled to the pace.
    void tap(eng::Vec2 at);
    void drag(eng::Vec2 from, eng::Vec2 to, int steps = 12);
    // Around `centre` at `radius`, from direction `fromDegrees` (0 up, clockwise) through
    // `turnDegrees` (clockwise positive).
    void arc(eng::Vec2 centre, float radius, float fromDegrees, float turnDegrees);
};

class ScreenDriver {
public:
    virtual ~ScreenDriver() = default;
    virtual const char* name() const = 0;
    virtual bool recognises(const eng::Scene* scene) const = 0;
    // The running scene changed to one this driver recognises.
    virtual void onScreenShown(Context&) {}
    virtual void plan(Context& ctx) = 0;
};

}  // namespace autoplay

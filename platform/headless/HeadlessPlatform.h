// The headless platform: the app runs on an offscreen surface drawn by the same SDL software
// renderer a player's window uses, with a virtual clock, scripted touches and keys at design
// coordinates, and PNG screenshots. Tests, the harness and the headless demo run on it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/input/KeyCode.h"

namespace eng {
class ApplicationDelegate;
class RenderDevice;
class View;
}  // namespace eng

namespace plat {

struct HeadlessOptions {
    // Size of the offscreen surface, in pixels, until the app resizes its view.
    int width = 480;
    int height = 800;
    // Prepended to the asset search path; empty: TILECRAFTER_ASSETS, else the build's assets.
    std::string assetDir;
    // Writable folder; empty: a fresh temporary folder owned (and removed) by the platform.
    std::string writableDir;
    // Keep the temporary writable folder after destruction (to look at what a test wrote).
    bool keepWritableDir = false;
};

// The engine is a set of singletons, so one platform exists at a time; making one resets
// the Director, and its destruction leaves a clean engine for the next.
class HeadlessPlatform {
public:
    explicit HeadlessPlatform(const HeadlessOptions& options = {});
    // Resets the Director (scene, timers, actions, listeners, view); writes and drops the
    // stored settings; cancels HTTP requests; closes audio; empties the texture and frame
    // caches; frees the surface and, unless kept, removes the temporary writable folder.
    ~HeadlessPlatform();
    HeadlessPlatform(const HeadlessPlatform&) = delete;
    HeadlessPlatform& operator=(const HeadlessPlatform&) = delete;

    // False when SDL could not give a software renderer; the reason is in error().
    bool isReady() const;
    const std::string& error() const;

    // Calls the delegate's surface and launch hooks. The delegate must outlive the platform
    // (or the next launch). False when the delegate reports failure or nothing is ready.
    bool launch(eng::ApplicationDelegate& delegate);

    // --- virtual clock ---------------------------------------------------------------
    // Runs `frames` frames, each exactly one animation interval (1/60 s) long, through
    // Director::mainLoop. While in the background the clock still moves but nothing runs,
    // as on a phone whose screen is off.
    void step(int frames = 1);
    // Runs whole frames until at least `seconds` of virtual time have passed; returns how
    // many (advance(1.0) is 60 frames; advance(0.05) is 3).
    int advance(double seconds);
    // Virtual seconds since construction: frames stepped times the interval.
    double now() const;
    unsigned long long framesStepped() const;

    // --- scripted input, in design units (origin bottom left) -------------------------
    // Delivered at once, between frames, as the desktop delivers the events of one poll.
    void touchDown(int id, float x, float y);
    void touchMove(int id, float x, float y);
    void touchUp(int id, float x, float y);
    void touchCancel(int id, float x, float y);
    // Down and up at one point on touch 0, `framesHeld` frames apart.
    void tap(float x, float y, int framesHeld = 0);
    // Touch 0 down at `from`, `steps` moves along the straight line ending at `to` with one
    // frame stepped after each (so per-frame logic sees the drag as a player's would), up.
    void drag(eng::Vec2 from, eng::Vec2 to, int steps = 10);
    // A wheel or touchpad scroll in notches (positive dy: the wheel turned up).
    void scroll(float dx, float dy);
    // Press and release.
    void pressKey(eng::KeyCode key);
    void keyDown(eng::KeyCode key);
    void keyUp(eng::KeyCode key);

    // --- life cycle ------------------------------------------------------------------
    void enterBackground();
    void enterForeground();
    // A surface size change as the phone or window reports it; sizes of zero or less are
    // ignored, others reach the delegate, which decides whether the view follows.
    void resize(int width, int height);

    // --- output ----------------------------------------------------------------------
    // Writes the last drawn frame as a PNG (replacing any file atomically). False when
    // nothing could be written.
    bool screenshot(const std::string& path);
    // The last drawn frame as RGBA rows, top to bottom, with its size.
    bool readPixels(int& width, int& height, std::vector<std::uint8_t>& rgba) const;

    const std::string& writablePath() const;
    void setKeepWritableDir(bool keep);

    // The view the delegate made (null before), and the device frames are drawn with.
    eng::View* view() const;
    eng::RenderDevice* device() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace plat

// The engine's single conductor: the running scene and its replacement, the frame step
// (timers, actions, drawing, releasing autoreleased objects), the view with the design
// resolution, and pausing the frame loop while the app is in the background.
#pragma once

#include <functional>
#include <memory>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace eng {

class ActionManager;
class EventDispatcher;
class Renderer;
class RenderDevice;
class Scene;
class Scheduler;
class View;

class Director {
public:
    static Director* getInstance();

    // The view is made by the platform (View::create) and handed over by the app at launch.
    View* getView() const { return view_.get(); }
    void setView(View* view);

    // Starts the first scene at once (its onEnter, then onEnterTransitionDidFinish, run
    // before this returns); with a scene already running or pending it acts as replaceScene.
    void runWithScene(Scene* scene);
    // Takes effect at the start of the next frame: the old scene's onExitTransitionDidStart
    // and onExit run, its actions and timers stop, it is released, then the new scene's
    // onEnter and onEnterTransitionDidFinish run. No transition.
    void replaceScene(Scene* scene);
    Scene* getRunningScene() const { return running_.get(); }

    // One frame: apply a pending scene change, advance timers and actions by dt, draw the
    // running scene into the renderer and submit it to the device if there is one, drain
    // the autorelease pool. Does nothing while the frame loop is stopped.
    void mainLoop(float dt);

    // Drawing only what changed, for a loop that may sleep (the desktop window): mainLoop
    // still steps the clock, timers and actions and builds the draw list, but sends it to
    // the device only when it differs from the last one sent, or a redraw was asked for.
    // Off by default: headless draws every frame.
    void setDrawOnlyWhenChanged(bool on);
    // The next frame is drawn even if its draw list is the same (a surface exposed, resized
    // or newly made, a screenshot asked for).
    void setNeedsRedraw() { redraw_ = true; }
    // The next frame is wanted at the display's rate though nothing may change (something
    // that counts frames, as the built-in player does); asked again each frame to keep on.
    void requestNextFrame() { frameWanted_ = true; }
    // Whether the last mainLoop sent a frame to the device, and how many it has sent.
    bool lastFrameDrawn() const { return lastDrawn_; }
    unsigned long long getDrawnFrames() const { return drawn_; }

    // After a frame: in how many seconds the next one is wanted. 0: at the next display
    // frame (the picture changed, an action runs, a scene or queued work waits); a positive
    // figure: nothing moves until the next timer fires or the per-frame updates are polled
    // again (kIdlePollSeconds); infinity: only an event can change anything.
    double secondsUntilNextFrame() const;
    // While only per-frame updates are scheduled they still run this often, since they poll
    // state no event announces (a wall-clock countdown).
    static constexpr double kIdlePollSeconds = 0.1;

    // The frame interval the platform drives mainLoop with (1/60 s by default).
    void setAnimationInterval(double seconds) { interval_ = seconds; }
    double getAnimationInterval() const { return interval_; }
    void setDisplayStats(bool on) { displayStats_ = on; }
    bool isDisplayStats() const { return displayStats_; }

    // Background: no drawing, no timers, no actions until startAnimation.
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }

    // Asks the platform to end the application after the current frame.
    void end() { ending_ = true; }
    bool isEnding() const { return ending_; }

    // Design-unit sizes (480 x 800 with the exact-fit policy).
    Size getWinSize() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;

    Scheduler* getScheduler() const { return scheduler_.get(); }
    ActionManager* getActionManager() const { return actions_.get(); }
    EventDispatcher* getEventDispatcher() const { return events_.get(); }
    Renderer* getRenderer() const { return renderer_.get(); }
    // The device frames are submitted to; null when nothing draws (pure logic tests).
    void setRenderDevice(RenderDevice* device) { device_ = device; }
    RenderDevice* getRenderDevice() const { return device_; }

    // What each frame is cleared to before the scene is drawn.
    void setClearColor(const Color4B& color) { clear_ = color; }

    // Total frames stepped, for tests and statistics.
    unsigned long long getTotalFrames() const { return frames_; }
    // The game's own clock: every frame step added up (a stall counts only as far as a
    // frame may step), which is what timers and actions have seen.
    double getSteppedSeconds() const { return stepped_; }

    // Drops the scene, timers, actions, listeners and view: a clean engine for the next test.
    void reset();

private:
    Director();
    ~Director();
    void applyPendingScene();

    RefPtr<Scene> running_;
    RefPtr<Scene> next_;
    RefPtr<View> view_;
    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<ActionManager> actions_;
    std::unique_ptr<EventDispatcher> events_;
    std::unique_ptr<Renderer> renderer_;
    RenderDevice* device_ = nullptr;
    double interval_ = 1.0 / 60.0;
    bool displayStats_ = false;
    bool animating_ = true;
    bool ending_ = false;
    bool drawOnlyWhenChanged_ = false;
    bool redraw_ = false;
    bool frameWanted_ = false;
    bool lastDrawn_ = false;
    RenderDevice* lastDevice_ = nullptr;
    unsigned long long drawn_ = 0;
    unsigned long long frames_ = 0;
    double stepped_ = 0;
    Color4B clear_{0, 0, 0, 255};
};

}  // namespace eng

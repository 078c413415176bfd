// The platform-independent half of every platform's run loop: it calls the app delegate's
// hooks in a sane order (surface attributes, launch once, background and foreground only as
// real transitions, positive sizes only) and turns real frame times into safe steps.
// The desktop and headless platforms and the phone host drive the app through it.
#pragma once

namespace eng {

class ApplicationDelegate;

class AppLifecycle {
public:
    explicit AppLifecycle(ApplicationDelegate& delegate) : delegate_(delegate) {}

    ApplicationDelegate& delegate() const { return delegate_; }

    // Lets the delegate set the surface attributes; call before the surface is made.
    void prepareSurface();
    // Runs the launch hook once; later calls return the first answer without calling again.
    bool launch();

    // Each reaches the delegate only when it changes the state: a second minimise or a
    // restore of a window that was never minimised is not news to the app.
    void enterBackground();
    void enterForeground();
    bool isInBackground() const { return background_; }

    // Sizes of zero or less (a window being collapsed, a bogus host report) are dropped.
    void screenSizeChanged(int width, int height);

    // The longest step a frame may take. After a stall (debugger, a dragged window, a slow
    // disk) the game would otherwise jump: pieces fly past their target and timers burst.
    static constexpr double kMaxFrameStep = 0.1;
    // Real elapsed seconds as the step handed to Director::mainLoop: never negative (clock
    // adjustments), never more than kMaxFrameStep.
    static float clampFrameStep(double elapsedSeconds);

private:
    ApplicationDelegate& delegate_;
    bool launched_ = false;
    bool launchOk_ = false;
    bool background_ = false;
};

}  // namespace eng

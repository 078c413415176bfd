// The process-level seam between a platform and the app it runs: the platform (desktop
// window, headless test platform, phone host) calls these hooks; the game's app delegate
// implements them. The platform owns the frame loop; the delegate owns what is shown.
#pragma once

namespace eng {

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;

    // Before the drawing surface is made: the place to call View::setContextAttributes.
    virtual void initContextAttributes() {}
    // Once the platform is up (View factory, render device, search path, writable folder
    // installed): make the view, set the design resolution, run the first scene. Returning
    // false makes the platform shut down without entering the frame loop.
    virtual bool applicationDidFinishLaunching() = 0;
    // The app left the screen (window minimised, phone app sent back). The delegate stops
    // the Director's frame loop so that no timer or action runs while nobody watches.
    virtual void applicationDidEnterBackground() = 0;
    // The app is visible again; the delegate restarts the frame loop.
    virtual void applicationWillEnterForeground() = 0;
    // The drawing surface changed size, in pixels. The delegate decides whether the view
    // follows; sizes of zero or less never reach it.
    virtual void applicationScreenSizeChanged(int width, int height) {}
};

}  // namespace eng

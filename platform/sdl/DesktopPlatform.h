// The desktop platform: an SDL window a person plays in, with the mouse and touch screens as
// touches, Escape/Backspace/Android back as the back key, minimising as going to the
// background. The program's main() calls runDesktop; the event translation is public so
// tests can feed it synthetic SDL events.
#pragma once

#include <memory>
#include <string>

union SDL_Event;

namespace eng {
class ApplicationDelegate;
class View;
}  // namespace eng

namespace plat {

struct DesktopOptions {
    // Used when TILECRAFTER_ASSETS is unset; normally the build's asset folder.
    std::string assetDir;
    // Empty: $XDG_DATA_HOME/tilecrafter, else ~/.local/share/tilecrafter.
    std::string writableDir;
    // Window size the first view opens with, in pixels.
    int width = 480;
    int height = 800;
    // Skip the accelerated renderer (for machines whose GL driver misbehaves).
    bool softwareRenderer = false;
    // Draw at the display's own pixel density where the window's size is in logical
    // units (the browser's canvas at its device pixel ratio).
    bool highDpi = false;
    // Stop after this many frames; 0 runs until the window closes or Director::end().
    unsigned long long maxFrames = 0;
    // Where F12 saves a screenshot of the window; with maxFrames, the last frame is saved
    // there too. Empty: no screenshots.
    std::string screenshotDir;
};

// The asset folder and writable folder the desktop uses, resolved from the environment.
std::string desktopAssetDir(const DesktopOptions& options);
std::string desktopWritableDir(const DesktopOptions& options);

class DesktopPlatform {
public:
    explicit DesktopPlatform(const DesktopOptions& options);
    // Resets the Director and closes the window and SDL.
    ~DesktopPlatform();
    DesktopPlatform(const DesktopPlatform&) = delete;
    DesktopPlatform& operator=(const DesktopPlatform&) = delete;

    // Starts SDL video and installs the View factory, search path and writable folder.
    bool start();
    const std::string& error() const;

    // Surface hook, then launch hook. False when the delegate reports failure.
    bool launch(eng::ApplicationDelegate& delegate);

    // Handles every pending SDL event; false once the app should quit (window closed, SDL
    // quit, or Director::end()).
    bool pumpEvents();
    // Translates one SDL event into touches, keys, background/foreground and size changes.
    void handleEvent(const SDL_Event& event);
    bool quitRequested() const;

    // One pass of the frame loop, for run() and for a host that owns the loop (a browser's
    // animation frame): handles the pending events and runs a frame when one is due. While
    // something changes frames come at the Director's animation interval; otherwise none is
    // run until an event, a due timer or the next poll of per-frame updates. Returns false
    // once the app should quit; `waitSeconds` is how long the caller may sleep (waking
    // early for an event) before calling again, infinity when only an event matters.
    bool step(double& waitSeconds);
    // Sleeps until an event arrives or `seconds` pass (infinity: until an event).
    static void waitForEvent(double seconds);
    // step and waitForEvent until the app quits.
    int run();

    // The window's view once the delegate has made it.
    eng::View* view() const;
    // Saves the next frame drawn as a PNG in the screenshot folder; false without one.
    bool requestScreenshot(const std::string& name);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The largest size of the same shape as width x height that fits a display's usable area
// (less a margin for the title bar), so an 800-pixel window opens whole on a 768-pixel
// screen; never larger than asked. Sizes the window opens with.
void fitWindowSize(int& width, int& height, int usableWidth, int usableHeight);

// For a signal handler (async-signal-safe): wakes a window's loop that sleeps while nothing
// moves, so what the handler noted is seen at once, by the next frame, not at the next event.
// Does nothing before a desktop platform has started.
void wakeLoopFromSignalHandler();

// start, launch, run; the process exit code.
int runDesktop(eng::ApplicationDelegate& delegate, const DesktopOptions& options);

}  // namespace plat

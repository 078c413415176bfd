/*
 * Runs a ShowcaseApp either headless, with playShowcaseFrame as its script, or in a desktop
 * window, and returns the exit status of that run.
 */
#include "ShowcaseRun.h"

#include "HeadlessRun.h"
#include "Showcase.h"
#include "platform/sdl/DesktopPlatform.h"

namespace showcase {

int runShowcase(const app::ProgramOptions& options, bool headless) {
    ShowcaseApp delegate(options.language);
    if (headless) {
        app::HeadlessRunOptions run;
        run.frames = options.frames;
        run.screenshotDir = options.screenshotDir;
        run.prefix = "showcase";
        return app::runHeadless(delegate, playShowcaseFrame, run);
    }
    plat::DesktopOptions desktop;
    desktop.screenshotDir = options.screenshotDir;
    // Without a frame count on the command line, maxFrames keeps its default.
    if (options.framesGiven) desktop.maxFrames = static_cast<unsigned long long>(options.frames);
    return plat::runDesktop(delegate, desktop);
}

}  // namespace showcase

// Running the program without a display: the app on the headless platform for a number of
// frames, a script that plays by itself after each frame, and screenshots into a folder.
#pragma once

#include <functional>
#include <string>

namespace eng {
class ApplicationDelegate;
}  // namespace eng
namespace plat {
class HeadlessPlatform;
}  // namespace plat

namespace app {

struct HeadlessRunOptions {
    int frames = 240;
    std::string screenshotDir = "screenshots";
    std::string prefix = "tilecrafter";  // screenshot names: <prefix>-<frame>-<name>.png
    std::string writableDir;             // empty: a fresh temporary folder
    // Step no faster than wall time, so timers mean the same seconds as on another machine
    // (a match against another process).
    bool wallClock = false;
    // Where the run's own notes go (screenshots written, frames run): standard output, or
    // standard error when standard output is kept for what the run reports.
    bool notesToStderr = false;
    unsigned long long* framesRun = nullptr;  // when set, receives the frames stepped in all
};

// After frame `frame` (from 1) has been drawn; `shoot(name)` saves that frame.
using HeadlessScript =
    std::function<void(plat::HeadlessPlatform& platform, int frame, int lastFrame,
                       const std::function<void(const std::string&)>& shoot)>;

// The process exit code: 0 when the app launched and every screenshot was written.
int runHeadless(eng::ApplicationDelegate& app, const HeadlessScript& script,
                const HeadlessRunOptions& options);

}  // namespace app

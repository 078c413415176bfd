/*
 * Steps the app on the headless platform, calls the script after each pass, and turns the outcome
 * into an exit code. The screenshot folder, the platform and the app's launch come first, and a
 * failure in one of them returns 1 before the loop starts. The script saves pictures through a
 * callback that shares the frame number and the success and failure counts with the loop.
 */
#include "HeadlessRun.h"

#include <cstdio>
#include <filesystem>

#include "engine/scene/Director.h"
#include "platform/headless/HeadlessPlatform.h"

namespace app {

int runHeadless(eng::ApplicationDelegate& app, const HeadlessScript& script,
                const HeadlessRunOptions& options) {
    std::error_code ec;
    std::filesystem::create_directories(options.screenshotDir, ec);
    if (ec) {
        std::fprintf(stderr, "tilecrafter: cannot make the screenshot folder %s: %s\n",
                     options.screenshotDir.c_str(), ec.message().c_str());
        return 1;
    }
    eng::HeadlessOptions platformOptions;
    platformOptions.writableDir = options.writableDir;
    std::FILE* notes = options.notesToStderr ? stderr : stdout;
    eng::HeadlessPlatform platform(platformOptions);
    if (!platform.isReady()) {
        std::fprintf(stderr, "tilecrafter: no headless surface: %s\n", platform.error().c_str());
        return 1;
    }
    if (!platform.launch(app)) {
        std::fprintf(stderr, "tilecrafter: the app did not start\n");
        return 1;
    }

    int failures = 0, written = 0;
    int frame = 0;
    // Captures by reference, so a name carries the frame the loop last read: at frame 7 with
    // prefix run, shoot("menu") writes run-0007-menu.png. The prefix, number and dashes share 64
    // bytes, terminator included; snprintf cuts what is longer.
    auto shoot = [&](const std::string& name) {
        char file[64];
        std::snprintf(file, sizeof file, "%s-%04d-", options.prefix.c_str(), frame);
        std::filesystem::path path =
            std::filesystem::path(options.screenshotDir) / (file + name + ".png");
        if (platform.screenshot(path.string())) {
            ++written;
            std::fprintf(notes, "screenshot %s\n", path.c_str());
        } else {
            ++failures;
            std::fprintf(stderr, "tilecrafter: could not write %s\n", path.c_str());
        }
    };
    eng::Director* director = eng::Director::getInstance();
    // Frames are counted by the platform, since a script may step frames itself (a drag
    // moves one frame per step): --frames N means N frames in all.
    while (static_cast<int>(platform.framesStepped()) < options.frames && !director->isEnding()) {
        platform.step(1);
        // Read back instead of counted here: a script that steps 12 frames itself after frame 5 is
        // next called at frame 18.
        frame = static_cast<int>(platform.framesStepped());
        if (script) script(platform, frame, options.frames, shoot);
    }
    // An early return above leaves the caller's counter untouched.
    if (options.framesRun) *options.framesRun = platform.framesStepped();
    std::fprintf(notes, "ran %llu frames (%.2f s of game time) headless; %d screenshots in %s\n",
                 platform.framesStepped(), platform.now(), written,
                 std::filesystem::absolute(options.screenshotDir).lexically_normal().c_str());
    return failures == 0 ? 0 : 1;
}

}  // namespace app

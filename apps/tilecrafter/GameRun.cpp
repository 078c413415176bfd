#include "GameRun.h"

#include <cstdio>

#include "ProgramOptions.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "game/app/AppDelegate.h"
#include "host/desktop/DesktopHost.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/sdl/DesktopPlatform.h"

using namespace tc;

namespace app {

HeadlessScript gameScreenshotScript() {
    // Scenes are compared by identity only; the pointer is never followed.
    auto lastScene = std::make_shared<const void*>(nullptr);
    auto screens = std::make_shared<int>(0);
    return [lastScene, screens](plat::HeadlessPlatform&, int frame, int lastFrame,
                                const std::function<void(const std::string&)>& shoot) {
        const void* scene = eng::Director::getInstance()->getRunningScene();
        if (scene && scene != *lastScene) {
            *lastScene = scene;
            char name[32];
            std::snprintf(name, sizeof name, "screen%d", ++*screens);
            shoot(name);
        }
        if (frame == lastFrame) shoot("last");
    };
}

int runGame(const ProgramOptions& options, bool headless) {
    // A headless run plays by itself, so it must never open the player's browser.
    host::DesktopHost::Opener opener;
    if (headless) opener = [](const std::string&) { return true; };
    host::DesktopHost host(host::DesktopHost::buildSettings(options.language), opener);
    host.install();
    AppDelegate delegate;
    int code;
    if (headless) {
        HeadlessRunOptions run;
        run.frames = options.frames;
        run.screenshotDir = options.screenshotDir;
        run.prefix = "tilecrafter";
        code = runHeadless(delegate, gameScreenshotScript(), run);
    } else {
        plat::DesktopOptions desktop;
        desktop.screenshotDir = options.screenshotDir;
        if (options.framesGiven)
            desktop.maxFrames = static_cast<unsigned long long>(options.frames);
        code = plat::runDesktop(delegate, desktop);
    }
    tc::HostLink::install(nullptr);
    return code;
}

}  // namespace app

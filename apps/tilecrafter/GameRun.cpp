#include "GameRun.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "ProgramOptions.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "game/app/AppDelegate.h"
#include "game/bridge/HostEntryPoints.h"
#include "host/desktop/DesktopHost.h"
#include "host/desktop/MatchLink.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/sdl/DesktopPlatform.h"

using namespace tc;

namespace app {

HeadlessScript gameScreenshotScript() {
    // Scenes are compared by identity only; the pointer is never followed.
    auto lastScene = std::make_shared<const void*>(nullptr);
    auto screens = std::make_shared<int>(0);
    return [lastScene, screens](eng::HeadlessPlatform&, int frame, int lastFrame,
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

namespace {

// The network match the options ask for, started; null (with the reason printed) when it
// could not be.
std::unique_ptr<host::MatchLink> startMatchLink(const ProgramOptions& options, bool& failed) {
    failed = false;
    if (!options.inMatchMode()) return nullptr;
    host::MatchLink::Options link;
    link.listen = options.matchListenPort != 0;
    link.port = static_cast<std::uint16_t>(link.listen ? options.matchListenPort
                                                       : options.matchConnectPort);
    link.host = options.matchConnectHost;
    const char* user = std::getenv("USER");
    link.name =
        !options.playerName.empty() ? options.playerName : (user && *user ? user : "Player");
    auto match = std::make_unique<host::MatchLink>(link);
    std::string error;
    if (!match->start(error)) {
        std::fprintf(stderr, "tilecrafter: %s\n", error.c_str());
        failed = true;
        return nullptr;
    }
    if (link.listen)
        std::printf("waiting for an opponent on port %u\n", unsigned(match->port()));
    else
        std::printf("inviting the player waiting at %s:%u\n", link.host.c_str(),
                    unsigned(link.port));
    std::fflush(stdout);
    return match;
}

}  // namespace

int runGame(const ProgramOptions& options, bool headless) {
    // A headless run plays by itself, so it must never open the player's browser.
    host::DesktopHost::Opener opener;
    if (headless) opener = [](const std::string&) { return true; };
    host::DesktopHost host(host::DesktopHost::buildSettings(options.language), opener);
    host.install();
    // This thread runs the engine: what the network hands over before the first frame
    // waits for it.
    tc::host_entry::attachEngineThread();
    bool matchFailed = false;
    std::unique_ptr<host::MatchLink> match = startMatchLink(options, matchFailed);
    if (matchFailed) {
        tc::HostLink::install(nullptr);
        return 2;
    }
    host.setMatchLink(match.get());
    AppDelegate delegate;
    int code;
    if (headless) {
        HeadlessRunOptions run;
        run.frames = options.frames;
        run.screenshotDir = options.screenshotDir;
        run.prefix = "tilecrafter";
        run.wallClock = match != nullptr;
        code = runHeadless(delegate, gameScreenshotScript(), run);
    } else {
        eng::DesktopOptions desktop;
        desktop.screenshotDir = options.screenshotDir;
        if (options.framesGiven)
            desktop.maxFrames = static_cast<unsigned long long>(options.frames);
        code = eng::runDesktop(delegate, desktop);
    }
    // The other side sees this one close before the host goes.
    if (match) match->stop();
    host.setMatchLink(nullptr);
    tc::HostLink::install(nullptr);
    return code;
}

}  // namespace app

#include "GameRun.h"

#include <signal.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "MatchNotice.h"
#include "ProgramOptions.h"
#include "autoplay/Autoplayer.h"
#include "autoplay/MatchDriver.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerKeyboard.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/time/Scheduler.h"
#include "game/app/AppDelegate.h"
#include "game/bridge/HostEntryPoints.h"
#include "game/consent/AgreeManager.h"
#include "game/format/GameMode.h"
#include "game/match/GameManager.h"
#include "game/persist/PlayerInfo.h"
#include "game/puzzle/GameScene.h"
#include "host/desktop/DesktopAgreeLink.h"
#include "host/desktop/DesktopHost.h"
#include "host/desktop/MatchLink.h"
#include "host/desktop/ServiceLink.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/sdl/DesktopPlatform.h"
#ifdef __EMSCRIPTEN__
#include "host/web/WebLinks.h"
#include "platform/web/WebPlatform.h"
#endif

using namespace tc;

namespace app {

namespace {

// SIGTERM or SIGINT asks the game to end: the next frame ends the run, the progress is
// saved, and the exit status says which signal ended it. (SDL leaves handlers it finds in
// place, so the window behaves the same.)
volatile std::sig_atomic_t gStopSignal = 0;

const char kStopCheckKey = 0;  // the per-frame check's key in the scheduler
// Seconds the built-in player in a window waits on a match service that does not answer.
constexpr float kUnansweredLimit = 2.5f;

extern "C" void onStopSignal(int signo) {
    gStopSignal = signo;
    // A window asleep on an idle screen wakes for the check at its next frame.
    plat::wakeLoopFromSignalHandler();
}

void installStopSignals() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

// The game's launch, then straight to the puzzle screen of the stage asked for (until the
// menus lead there, this is how a stage is reached from the command line).
class StageDelegate : public AppDelegate {
public:
    StageDelegate(int mode, int stage) : mode_(mode), stage_(stage) {}
    // Run once the game has launched (the platform has set the engine up by then).
    std::function<void()> launched;
    bool launchedOnce = false;  // the progress was loaded: saving it keeps, not overwrites

    bool applicationDidFinishLaunching() override {
        if (!AppDelegate::applicationDidFinishLaunching()) return false;
        launchedOnce = true;
        eng::Director::getInstance()->getScheduler()->scheduleUpdate(
            [](float) {
                if (gStopSignal) eng::Director::getInstance()->end();
            },
            &kStopCheckKey, -1, false, eng::Scheduler::IdlePoll::No);
        if (mode_ >= 0) {
            GameManager::getInstance()->setGameMode(mode_);
            PlayerInfo::getInstance()->setCurrentLevel(stage_);
            eng::Director::getInstance()->replaceScene(GameScene::scene());
        }
        if (launched) launched();
        return true;
    }

private:
    int mode_;
    int stage_;
};

autoplay::Settings settingsFor(int mode, int stage, int stages, bool headless) {
    autoplay::Settings s;
    s.modeName = tc::modeName(mode);
    s.mode = mode;
    s.stage = stage;
    s.stages = stages;
    s.humanPace = !headless;
    return s;
}

// What the demo plays when a machine has no display: a few stages of three modes, one with
// turning pieces and one with an extra piece.
std::vector<autoplay::Settings> demoParts() {
    return {settingsFor(0, 1, 2, true), settingsFor(3, 1, 2, true), settingsFor(4, 1, 2, true)};
}

void openStage(const autoplay::Settings& part) {
    GameManager::getInstance()->setGameMode(part.mode);
    PlayerInfo::getInstance()->setCurrentLevel(part.stage);
    eng::Director::getInstance()->replaceScene(GameScene::scene());
}

// Headless, the built-in player runs on the virtual clock and only the frames it takes
// pictures of are rasterised: the others are built as draw lists and dropped. A demo first
// lets the launch run to the main menu (a picture of each screen on the way), then the
// program opens each part's first stage, as --mode and --stage do, and the player plays it.
int runAutoplayHeadless(AppDelegate& delegate, const ProgramOptions& options,
                        const std::string& dataDir, std::vector<autoplay::Settings> parts,
                        bool demo, host::MatchLink* match, host::ServiceLink* service = nullptr) {
    plat::HeadlessPlatform* platform = nullptr;
    const std::function<void(const std::string&)>* take = nullptr;
    auto shoot = [&](const std::string& name) {
        if (!platform || !take || !platform->device()) return;
        eng::Director::getInstance()->getRenderer()->endFrame(*platform->device());
        (*take)(name);
    };
    std::unique_ptr<autoplay::Autoplayer> player;
    std::unique_ptr<MatchNotice> notice;
    if (match) notice = std::make_unique<MatchNotice>(*match);
    if (service)
        notice = std::make_unique<MatchNotice>(
            [service](int* serial) { return service->notice(serial); });
    std::size_t part = 0;
    int status = 1;
    bool intro = demo;
    const void* lastScene = nullptr;
    int introShots = 0;
    auto startPart = [&](int firstShot) {
        player = std::make_unique<autoplay::Autoplayer>(parts[part], shoot, firstShot);
        if (match || service) player->addDriver(std::make_unique<autoplay::MatchDriver>());
        player->addStandardDrivers();
        if (demo) openStage(parts[part]);
    };
    if (!demo) startPart(0);

    HeadlessRunOptions run;
    run.frames = options.framesGiven ? options.frames : 1000000;
    run.screenshotDir = options.screenshotDir;
    run.prefix = "tilecrafter";
    run.writableDir = dataDir;
    run.notesToStderr = true;
    run.wallClock = match != nullptr || service != nullptr;
    HeadlessScript script = [&](plat::HeadlessPlatform& p, int frame, int lastFrame,
                                const std::function<void(const std::string&)>& shootFrame) {
        platform = &p;
        take = &shootFrame;
        eng::Director* director = eng::Director::getInstance();
        director->setRenderDevice(nullptr);
        if (notice) notice->refresh();
        // An invitation nobody could take ends the run with what the player was told.
        if (match && match->gaveUp() && player && !player->isDone()) player->fail(match->notice());
        if (service && service->gaveUp() && player && !player->isDone())
            player->fail(service->statusText());
        if (intro) {
            const void* scene = director->getRunningScene();
            if (scene && scene != lastScene) {
                lastScene = scene;
                char name[32];
                std::snprintf(name, sizeof name, "screen%d", ++introShots);
                shoot(name);
            }
            // The logo waits for the host's consent step; the menu is the last screen before
            // the stages.
            if (introShots >= 2 && p.now() > 3.0) {
                intro = false;
                startPart(introShots);
            }
        } else if (player) {
            player->tick();
            if (player->isDone()) {
                status = player->status();
                if (status == 0 && part + 1 < parts.size()) {
                    ++part;
                    startPart(player->shotsTaken());
                } else {
                    director->end();
                }
            } else if (frame >= lastFrame) {
                player->fail("the run ended before the stages were cleared");
                status = 1;
            }
        }
        take = nullptr;
    };
    int code = runHeadless(delegate, script, run);
    if (code != 0) return code;
    return status;
}

}  // namespace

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

namespace {

// The network match the options ask for, started; null (with the reason printed) when it
// could not be.
std::unique_ptr<host::MatchLink> startMatchLink(const ProgramOptions& options, bool& failed) {
    failed = false;
    if (!options.matchListenPort && !options.matchConnectPort) return nullptr;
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
#ifdef __EMSCRIPTEN__
        host::showPageNote(error);  // the page's console is not where a player looks
#endif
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

// The match through the match service the options ask for, started; every change of what
// it is doing is printed for the player. Null (with the reason printed) when it could not be.
std::unique_ptr<host::ServiceLink> startServiceLink(const ProgramOptions& options, bool& failed) {
    failed = false;
    if (!options.matchServicePort) return nullptr;
    host::ServiceLink::Options link;
    link.host = options.matchServiceHost;
    link.port = static_cast<std::uint16_t>(options.matchServicePort);
    link.networkVersion = tc::host_entry::getNetworkVersion();
    if (options.quickMatch) {
        link.pairing = host::service::Pairing::Quick;
    } else if (options.room == "new") {
        link.pairing = host::service::Pairing::NewRoom;
    } else {
        link.pairing = host::service::Pairing::JoinRoom;
        link.room = host::service::normalRoomCode(options.room);
        if (link.room.empty()) {
            std::fprintf(stderr,
                         "tilecrafter: \"%s\" is not a room code (%zu letters and digits)\n",
                         options.room.c_str(), host::service::kRoomCodeLength);
            failed = true;
            return nullptr;
        }
    }
    const char* user = std::getenv("USER");
    link.name =
        !options.playerName.empty() ? options.playerName : (user && *user ? user : "Player");
    auto service = std::make_unique<host::ServiceLink>(link);
    service->onStatus = [](const std::string& text) {
        std::printf("%s\n", text.c_str());
        std::fflush(stdout);
    };
    std::string error;
    if (!service->start(error)) {
        std::fprintf(stderr, "tilecrafter: %s\n", error.c_str());
#ifdef __EMSCRIPTEN__
        host::showPageNote(error);
#endif
        failed = true;
        return nullptr;
    }
    return service;
}

}  // namespace

int runGame(const ProgramOptions& options, bool headless) {
    // A headless run plays by itself, so it must never open the player's browser.
    host::DesktopHost::Opener opener;
    if (headless) opener = [](const std::string&) { return true; };
#ifdef __EMSCRIPTEN__
    if (!headless) opener = host::openInNewTab;  // a new tab beside the game's
#endif
    host::DesktopHost host(host::DesktopHost::buildSettings(options.language), opener);
    host.install();
    host::DesktopAgreeLink agreeLink(options.language, opener);
    agreeLink.install();
    AgreeManager::Sites sites;
    sites.policySite = options.policySite.empty() ? TC_POLICY_SITE_URL : options.policySite;
    sites.contentHost = options.contentHost.empty() ? TC_CONTENT_HOST_URL : options.contentHost;
    sites.caFile = options.caFile;
    AgreeManager::setSites(sites);
    tc::host_entry::setDroppedCallsNotice(
        [](const std::string& text) { std::fprintf(stderr, "tilecrafter: %s\n", text.c_str()); });
    // This thread runs the engine: what the network hands over before the first frame
    // waits for it.
    tc::host_entry::attachEngineThread();
    installStopSignals();
    bool matchFailed = false;
    std::unique_ptr<host::MatchLink> match = startMatchLink(options, matchFailed);
    std::unique_ptr<host::ServiceLink> service;
    if (!matchFailed) service = startServiceLink(options, matchFailed);
    if (matchFailed) {
        tc::HostLink::install(nullptr);
        return 2;
    }
    host.setMatchLink(match.get());
    host.setServiceLink(service.get());
    std::string dataDir;
    if (!options.dataDir.empty()) {
        std::error_code ec;
        std::filesystem::path data = std::filesystem::absolute(options.dataDir, ec);
        if (!ec) std::filesystem::create_directories(data, ec);
        if (ec) {
            std::fprintf(stderr, "tilecrafter: cannot use the data folder %s: %s\n",
                         options.dataDir.c_str(), ec.message().c_str());
            tc::HostLink::install(nullptr);
            return 1;
        }
        dataDir = (data.lexically_normal() / "").string();
    }
    // No stage (the built-in player's road from the menu): the launch goes its usual way.
    StageDelegate delegate(options.stage > 0 ? options.modeNumber : -1, options.stage);
    int code;
    bool demo = headless && !options.autoplay && options.modeNumber < 0 && !options.framesGiven &&
                !options.showcase && !options.inMatchMode();
    if (headless && options.autoplay) {
        code = runAutoplayHeadless(
            delegate, options, dataDir,
            {settingsFor(std::max(options.modeNumber, 0), options.stage, options.stages, true)},
            false, match.get(), service.get());
    } else if (demo) {
        code = runAutoplayHeadless(delegate, options, dataDir, demoParts(), true, nullptr);
    } else if (headless) {
        HeadlessRunOptions run;
        run.frames = options.frames;
        run.screenshotDir = options.screenshotDir;
        run.prefix = "tilecrafter";
        run.wallClock = match != nullptr || service != nullptr;
        run.writableDir = dataDir;
        HeadlessScript shots = gameScreenshotScript();
        std::shared_ptr<MatchNotice> notice;
        if (match) notice = std::make_shared<MatchNotice>(*match);
        if (service)
            notice = std::make_shared<MatchNotice>(
                [link = service.get()](int* serial) { return link->notice(serial); });
        code = runHeadless(
            delegate,
            [shots, notice](plat::HeadlessPlatform& p, int frame, int lastFrame,
                            const std::function<void(const std::string&)>& shoot) {
                if (notice) notice->refresh();
                shots(p, frame, lastFrame, shoot);
            },
            run);
    } else {
        plat::DesktopOptions desktop;
        desktop.screenshotDir = options.screenshotDir;
        desktop.writableDir = dataDir;
        if (options.framesGiven)
            desktop.maxFrames = static_cast<unsigned long long>(options.frames);
        std::unique_ptr<autoplay::Autoplayer> player;
        std::unique_ptr<MatchNotice> notice;
        if (match) notice = std::make_unique<MatchNotice>(*match);
        if (service) {
            host::ServiceLink* link = service.get();
            notice =
                std::make_unique<MatchNotice>([link](int* serial) { return link->notice(serial); });
            // C on a keyboard, the button on a touch screen.
            notice->offerCancel([link] { return link->mayCancel(); }, [link] { link->cancel(); });
        }
        if (options.autoplay) {
            // In a window the player paces itself to be followed and is ticked every frame.
            player = std::make_unique<autoplay::Autoplayer>(
                settingsFor(std::max(options.modeNumber, 0), options.stage, options.stages, false),
                autoplay::Autoplayer::Shooter());
            if (match || service) player->addDriver(std::make_unique<autoplay::MatchDriver>());
            player->addStandardDrivers();
        }
        if (player || notice) {
            autoplay::Autoplayer* p = player.get();
            MatchNotice* n = notice.get();
            host::MatchLink* link = match.get();
            host::ServiceLink* serviceLink = service.get();
            delegate.launched = [p, n, link, serviceLink] {
                // C gives up waiting for an opponent (the back key stays the game's own).
                if (serviceLink) {
                    eng::EventListenerKeyboard* keys = eng::EventListenerKeyboard::create();
                    keys->onKeyPressed = [serviceLink](eng::KeyCode key, eng::Event*) {
                        if (key == eng::KeyCode::C) serviceLink->cancel();
                    };
                    eng::Director::getInstance()
                        ->getEventDispatcher()
                        ->addEventListenerWithFixedPriority(keys, -1);
                }
                // How long the service has not answered, in seconds of frames.
                auto unanswered = std::make_shared<float>(0.0f);
                eng::Director::getInstance()->getScheduler()->scheduleUpdate(
                    [p, n, link, serviceLink, unanswered](float dt) {
                        if (n) n->refresh();
                        if (!p) return;
                        // Its clock counts frames: the window must not sleep under it.
                        eng::Director::getInstance()->requestNextFrame();
                        if (link && link->gaveUp() && !p->isDone()) p->fail(link->notice());
                        // The built-in player gives a service that does not answer a retry
                        // or two, with the notice on screen, then ends with what it says.
                        if (serviceLink) {
                            bool unreachable =
                                serviceLink->status() == host::ServiceLink::Status::Unreachable;
                            *unanswered = unreachable ? *unanswered + dt : 0.0f;
                            if (!p->isDone() &&
                                (serviceLink->gaveUp() || *unanswered > kUnansweredLimit))
                                p->fail(serviceLink->statusText());
                        }
                        p->tick();
                        if (p->isDone()) eng::Director::getInstance()->end();
                    },
                    n ? static_cast<void*>(n) : static_cast<void*>(p), 0, false);
            };
        }
#ifdef __EMSCRIPTEN__
        // The page goes on running the game after this call; the objects of this frame
        // stay with it. The built-in player's outcome is the last line it prints.
        autoplay::Autoplayer* played = player.get();
        host::ServiceLink* serviceLink = service.get();
        code = plat::runWeb(delegate, desktop, [played, serviceLink] {
            // The service hears the page leave rather than wait for its silence.
            if (serviceLink) serviceLink->stop();
            int status = played && played->isDone() ? played->status() : 0;
            std::printf("tilecrafter: finished (%d)\n", status);
            std::fflush(stdout);
        });
#else
        code = plat::runDesktop(delegate, desktop);
#endif
        if (code == 0 && player) code = player->isDone() ? player->status() : 0;
    }
    PlayerInfo* progress = PlayerInfo::getInstance();
    if (gStopSignal) {
        const int signo = gStopSignal;
        const bool saved = delegate.launchedOnce && progress->save();
        std::fprintf(stderr, "tilecrafter: stopped by %s; %s\n",
                     signo == SIGINT ? "SIGINT" : "SIGTERM",
                     saved ? "progress saved" : "the progress could not be saved");
        code = 128 + signo;
    }
    // Headless nobody sees the game's notice: the status says the run's progress is lost.
    if (headless && delegate.launchedOnce && !progress->isProgressKept()) {
        std::fprintf(stderr,
                     "tilecrafter: the progress was not kept: the saves in %s cannot be read or "
                     "written\n",
                     progress->progressFolder().c_str());
        if (code == 0) code = 3;
    }
    // The other side sees this one close before the host goes.
    if (match) match->stop();
    if (service) service->stop();
    host.setMatchLink(nullptr);
    host.setServiceLink(nullptr);
    tc::HostLink::install(nullptr);
    return code;
}

}  // namespace app

// The browser platform: the frame loop as the browser's animation-frame callback (one thread,
// no blocking), the page's life cycle and history as the app's background and back key, and
// the data folder copied to IndexedDB whenever a save is made durable.
#include "platform/web/WebPlatform.h"

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "engine/asset/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/time/Scheduler.h"
#include "platform/web/WebSound.h"

namespace plat {

using eng::Director;
using eng::FileUtils;

namespace {

// The page's side (pre.js): IndexedDB mounted at the data folder before main(), the copy to
// it, and the page's notes.
EM_JS(int, tc_web_storage_kept, (), { return Module.tcStorageKept ? 1 : 0; });
EM_JS(void, tc_web_sync_storage, (), { Module.tcSyncStorage(); });
EM_JS(void, tc_web_watch_page, (), { Module.tcWatchPage(); });
EM_JS(void, tc_web_ended, (), { Module.tcEnded(); });
EM_JS(void, tc_web_frame_drawn, (), { Module.tcFrameDrawn(); });
// How long a frame's work took, kept only while the page asks (tests/web/measure.mjs).
EM_JS(void, tc_web_frame_time, (double ms), {
    if (Module.tcFrameTimes) Module.tcFrameTimes.push(ms);
});

// The page's counts of how the loop ran (Module.tcLoop): steps run from the browser's
// animation frames and from timers, and frames drawn, which show what an idle page still
// does; and the game's clock, by which a picture of a moment of an animation is taken.
EM_JS(void, tc_web_count_step, (int fromTimer, int drew, double gameSeconds), {
    var c = Module.tcLoop || (Module.tcLoop = {animationFrames : 0, timerSteps : 0, drawn : 0});
    c.gameSeconds = gameSeconds;
    if (fromTimer)
        c.timerSteps++;
    else
        c.animationFrames++;
    if (drew) c.drawn++;
});

struct WebLoop {
    std::unique_ptr<DesktopPlatform> platform;
    std::function<void()> ended;
    bool running = false;
    bool paused = false;  // the browser's frame callback is off while nothing is due
    long wakeTimer = 0;   // the timeout that runs the next due step while paused
    int shortWaits = 0;   // timer steps in a row that left only a frame or two to wait
    bool held = false;    // the page holds the game still (Module.tcHold)
    bool drawnOnce = false;
};

WebLoop* gLoop = nullptr;

// Longer waits than this pause the frame callback; shorter ones are a frame or two, which
// the callback's own pace covers.
constexpr double kPauseAfterSeconds = 0.05;

void armTimer(double seconds);

// Back to the browser's frame callback: something moves (the player's input, an action,
// queued work), so frames come at the display's rate.
void wake() {
    WebLoop& loop = *gLoop;
    if (loop.wakeTimer) {
        emscripten_clear_timeout(loop.wakeTimer);
        loop.wakeTimer = 0;
    }
    if (loop.paused && loop.running && !loop.held) {
        loop.paused = false;
        emscripten_resume_main_loop();
    }
}

// One step of the desktop loop; false once the app has ended. `ranFrame`: whether the step
// ran a frame (a timer may fire a little before the frame is due, and then nothing runs).
bool runStep(bool fromTimer, double& waitSeconds, bool& ranFrame) {
    WebLoop& loop = *gLoop;
    Director* director = Director::getInstance();
    unsigned long long drawnBefore = director->getDrawnFrames();
    unsigned long long framesBefore = director->getTotalFrames();
    double started = emscripten_get_now();
    waitSeconds = 0;
    if (!loop.platform->step(waitSeconds)) {
        emscripten_cancel_main_loop();
        loop.running = false;
        if (loop.wakeTimer) emscripten_clear_timeout(loop.wakeTimer);
        loop.wakeTimer = 0;
        if (loop.ended) loop.ended();
        tc_web_ended();
        return false;
    }
    ranFrame = director->getTotalFrames() != framesBefore;
    const bool drew = director->getDrawnFrames() != drawnBefore;
    tc_web_count_step(fromTimer, drew, director->getSteppedSeconds());
    if (drew) {
        tc_web_frame_time(emscripten_get_now() - started);
        if (!loop.drawnOnce) {
            loop.drawnOnce = true;
            tc_web_frame_drawn();
        }
    }
    return true;
}

void frame(void*) {
    double waitSeconds = 0;
    bool ranFrame = false;
    if (!runStep(false, waitSeconds, ranFrame)) return;
    // Nothing moves for a while: no frame callbacks until an event from the page (pre.js
    // wakes us), queued work or the next due step.
    if (waitSeconds > kPauseAfterSeconds) {
        gLoop->paused = true;
        gLoop->shortWaits = 0;
        emscripten_pause_main_loop();
        armTimer(waitSeconds);
    }
}

// A due step while paused (a timer of the game, a per-frame poll, the next picture of the
// title's shine) runs from the timeout itself. Asking for an animation frame would keep the
// browser's whole compositing pipeline ticking for a while after each one, for frames that
// mostly draw nothing.
void timerStep(void*) {
    WebLoop& loop = *gLoop;
    loop.wakeTimer = 0;
    if (!loop.running || !loop.paused || loop.held) return;
    double waitSeconds = 0;
    bool ranFrame = false;
    if (!runStep(true, waitSeconds, ranFrame)) return;
    if (waitSeconds > kPauseAfterSeconds) {
        loop.shortWaits = 0;
        armTimer(waitSeconds);
    } else if (!ranFrame || ++loop.shortWaits < 2) {
        // A picture that changed once is followed by one more frame; a timer does for it.
        armTimer(waitSeconds);
    } else {
        // Frame after frame: something moves (an action runs), so the display's rate again.
        loop.shortWaits = 0;
        wake();
    }
}

void armTimer(double seconds) {
    // Whole milliseconds, rounded up: a timeout that fires before the step is due runs it
    // for nothing and has to be armed again.
    if (std::isfinite(seconds))
        gLoop->wakeTimer = emscripten_set_timeout(&timerStep, std::ceil(seconds * 1000.0), nullptr);
}

void pushAppEvent(Uint32 type) {
    SDL_Event event{};
    event.type = type;
    SDL_PushEvent(&event);
}

}  // namespace

}  // namespace plat

// Called by the page (pre.js). Extern "C" so the page finds them by their plain names.
extern "C" {

// Any input on the page: the paused frame loop runs again to handle it.
EMSCRIPTEN_KEEPALIVE void tc_web_wake() {
    if (plat::gLoop) plat::wake();
}

// The page holds the game still, its picture as it is, and lets it go on (Module.tcHold in
// pre.js). Neither the frame callback nor the timers step it meanwhile; the time held is
// not stepped afterwards beyond what one frame may step.
EMSCRIPTEN_KEEPALIVE void tc_web_hold(int on) {
    plat::WebLoop* loop = plat::gLoop;
    if (!loop || !loop->running || loop->held == (on != 0)) return;
    if (on) {
        plat::wake();  // no timer left armed
        loop->held = true;
        loop->paused = true;
        emscripten_pause_main_loop();
    } else {
        loop->held = false;
        plat::wake();
    }
}

// The browser's back button or gesture: the phone's back key, pressed and released.
EMSCRIPTEN_KEEPALIVE void tc_web_back() {
    if (!plat::gLoop || !plat::gLoop->running) return;
    for (Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP)}) {
        SDL_Event event{};
        event.type = type;
        event.key.keysym.sym = SDLK_AC_BACK;
        SDL_PushEvent(&event);
    }
    plat::wake();
}

// The tab was hidden or shown again: the app goes to the background and comes back, as on
// the phone, through the same events the window's minimising sends.
EMSCRIPTEN_KEEPALIVE void tc_web_visible(int visible) {
    if (!plat::gLoop || !plat::gLoop->running) return;
    plat::pushAppEvent(visible ? SDL_APP_DIDENTERFOREGROUND : SDL_APP_WILLENTERBACKGROUND);
    plat::wake();
}

}  // extern "C"

namespace plat {

bool webStorageKept() {
    return tc_web_storage_kept() != 0;
}

int runWeb(eng::ApplicationDelegate& delegate, const DesktopOptions& options,
           std::function<void()> ended) {
    gLoop = new WebLoop();  // lives as long as the page
    WebLoop& loop = *gLoop;
    DesktopOptions sharp = options;
    sharp.highDpi = true;
    loop.platform = std::make_unique<DesktopPlatform>(sharp);
    loop.ended = std::move(ended);
    // A save is on disk on the desktop once its folder is flushed; here that is when the
    // page has copied the folder to IndexedDB, which the page does at once (one copy at a
    // time, the newest state last).
    FileUtils::setDurableWriteHook([](const std::string&) { tc_web_sync_storage(); });
    useWebSound();
    if (!loop.platform->start()) {
        std::fprintf(stderr, "tilecrafter: %s\n", loop.platform->error().c_str());
        return 1;
    }
    if (!loop.platform->launch(delegate)) {
        std::fprintf(stderr, "tilecrafter: the app did not start%s%s\n",
                     loop.platform->error().empty() ? "" : ": ", loop.platform->error().c_str());
        return 1;
    }
    // Work queued for the frame (an HTTP answer) reaches a paused loop through the desktop's
    // wake event, which makes the next step run a frame, and the page's frame callback.
    Director::getInstance()->getScheduler()->setWakeHook([] {
        SDL_Event event{};
        event.type = SDL_USEREVENT;
        SDL_PushEvent(&event);
        plat::wake();
    });
    loop.running = true;
    tc_web_watch_page();
    // The browser's animation frames pace the loop. The caller's stack stays as it is (no
    // return from here), so what it made on its stack lives on with the page.
    emscripten_set_main_loop_arg(&frame, nullptr, 0, 1);
    return 0;
}

}  // namespace plat

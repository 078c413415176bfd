// The browser platform: the frame loop as the browser's animation-frame callback (one thread,
// no blocking), the page's life cycle and history as the app's background and back key, and
// the data folder copied to IndexedDB whenever a save is made durable.
#include "platform/web/WebPlatform.h"

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "engine/app/AppLifecycle.h"
#include "engine/asset/FileUtils.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Director.h"

namespace plat {

using eng::AppLifecycle;
using eng::Director;
using eng::FileUtils;
using eng::KeyCode;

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

struct WebLoop {
    std::unique_ptr<DesktopPlatform> platform;
    std::function<void()> ended;
    double last = 0;  // seconds, the previous frame's start
    bool running = false;
    bool drawnOnce = false;
};

WebLoop* gLoop = nullptr;

void frame(void*) {
    WebLoop& loop = *gLoop;
    Director* director = Director::getInstance();
    if (!loop.platform->pumpEvents()) {
        emscripten_cancel_main_loop();
        loop.running = false;
        if (loop.ended) loop.ended();
        tc_web_ended();
        return;
    }
    double now = emscripten_get_now() / 1000.0;
    if (!director->isAnimating()) {
        loop.last = now;  // the time away is not a frame step
        return;
    }
    float dt = AppLifecycle::clampFrameStep(now - loop.last);
    loop.last = now;
    double started = emscripten_get_now();
    director->mainLoop(dt);
    tc_web_frame_time(emscripten_get_now() - started);
    if (!loop.drawnOnce) {
        loop.drawnOnce = true;
        tc_web_frame_drawn();
    }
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

// The browser's back button or gesture: the phone's back key, pressed and released.
EMSCRIPTEN_KEEPALIVE void tc_web_back() {
    if (!plat::gLoop || !plat::gLoop->running) return;
    eng::EventDispatcher* events = eng::Director::getInstance()->getEventDispatcher();
    events->dispatchKey(eng::KeyCode::Back, true);
    events->dispatchKey(eng::KeyCode::Back, false);
}

// The tab was hidden or shown again: the app goes to the background and comes back, as on
// the phone, through the same events the window's minimising sends.
EMSCRIPTEN_KEEPALIVE void tc_web_visible(int visible) {
    if (!plat::gLoop || !plat::gLoop->running) return;
    plat::pushAppEvent(visible ? SDL_APP_DIDENTERFOREGROUND : SDL_APP_WILLENTERBACKGROUND);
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
    if (!loop.platform->start()) {
        std::fprintf(stderr, "tilecrafter: %s\n", loop.platform->error().c_str());
        return 1;
    }
    if (!loop.platform->launch(delegate)) {
        std::fprintf(stderr, "tilecrafter: the app did not start%s%s\n",
                     loop.platform->error().empty() ? "" : ": ", loop.platform->error().c_str());
        return 1;
    }
    loop.running = true;
    loop.last = emscripten_get_now() / 1000.0;
    tc_web_watch_page();
    // The browser's animation frames pace the loop. The caller's stack stays as it is (no
    // return from here), so what it made on its stack lives on with the page.
    emscripten_set_main_loop_arg(&frame, nullptr, 0, 1);
    return 0;
}

}  // namespace plat

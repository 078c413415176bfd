// The browser platform: the desktop platform's SDL window on the page's canvas (its events
// become touches and the back key the same way), driven by the browser's frame callback
// instead of a blocking loop, with the data folder kept in IndexedDB. The web program's
// main() calls runWeb.
#pragma once

#include <functional>

#include "platform/sdl/DesktopPlatform.h"

namespace eng {
class ApplicationDelegate;
}

namespace plat {

// Starts the window and the app, then hands the frame loop to the browser; never returns
// (the page keeps running). `ended` runs once when the app ends (Director::end()), with the
// loop already stopped. Returns only when the start fails: the exit code.
int runWeb(eng::ApplicationDelegate& delegate, const DesktopOptions& options,
           std::function<void()> ended = {});

// Whether the data folder is kept in the browser's IndexedDB (false: in memory only, as in
// a private window, and lost with the page).
bool webStorageKept();

}  // namespace plat

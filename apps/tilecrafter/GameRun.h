// The game as the program runs it: the desktop host behind the bridge, the game's app
// delegate, and, without a display, a headless run that saves a screenshot of every screen
// the game shows (the first frame of each new scene) and of the last frame.
#pragma once

#include <string>

#include "HeadlessRun.h"

namespace app {

struct ProgramOptions;

// The process exit code.
int runGame(const ProgramOptions& options, bool headless);

// The headless script: a screenshot whenever the running scene changes, and at the end.
HeadlessScript gameScreenshotScript();

}  // namespace app

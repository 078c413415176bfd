// What the layers below the app name but only the app can give: how each screen that a
// lower screen leads to is built (game/ui/ScreenFactory.h), the host's screen work on the
// Adapter, and what the game's own messages mean for the game state. The launch hands them
// over before anything else, so the lower layers link and run without the app; a test or
// tool that builds screens without the launch calls it itself. Calling it again changes
// nothing.
#pragma once

namespace tc {

void installAppLinks();

}  // namespace tc

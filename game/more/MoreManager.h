// The cross-promotion module's one question: is its screen to be shown now? The logo
// screen, the main menu and the quit dialog ask it. This build carries no catalogue, so the
// answer is always no and the players go straight to the main menu.
#pragma once

namespace tc {

class MoreManager {
public:
    static MoreManager* getInstance();

    // The first question after launch: yes only with a catalogue and a draw under its display
    // rate; later questions: whether a catalogue is there.
    static bool isMoreViewOk();

private:
    MoreManager() = default;

    bool catalogueReady_ = false;
    int displayRate_ = 0;
    bool asked_ = false;
};

}  // namespace tc

// The rule sheet of a mode with special rules (spin, trick, fusion). The puzzle screen shows
// it on the first plays of such a mode, the stage list's overlay on demand; every showing
// counts towards the mode's tip counter.
#pragma once

#include "game/bridge/PopupTags.h"
#include "game/ui/popup/PopupFrame.h"

namespace tc {

class GameTipPopup : public popup::Sheet {
public:
    static constexpr int kTag = popup_tag::kModeTip;
    static constexpr int kConfirmId = 3;
    // The sheet of the current mode; null (and nothing counted) in a mode without one.
    static GameTipPopup* create();
    // The sheet's frame for a mode, null for the modes without special rules.
    static const char* sheetFrame(int mode);

    ~GameTipPopup() override;
    bool init() override;
    // The tip has no close button: the back key takes it away directly.
    void onKeyReleased(eng::KeyCode key, eng::Event* event) override;
    void callback_btn(int id) override;

protected:
    GameTipPopup() = default;
    template <class T, class... Args>
    friend T* eng::createAutoreleased(Args&&... args);
};

}  // namespace tc

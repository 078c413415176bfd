// The yes/no dialog: quitting the app, leaving a stage, accepting a match invitation.
#pragma once

#include "engine/scene/Layer.h"

namespace tc {

class ChoicePopup : public eng::Layer {
public:
    // The three questions; set once, right after creation, before the dialog is shown.
    enum PopupType { POPUP_QUIT_APP = 101, POPUP_QUIT_GAME = 102, POPUP_INVITE = 111 };
    static ChoicePopup* create();
    void setType(PopupType type);

protected:
    ChoicePopup() = default;
    template <class T, class... Args>
    friend T* eng::createAutoreleased(Args&&... args);
};

}  // namespace tc

// The cross-promotion screen: a full screen on the button-node kit. It hides the banner
// advertisement while shown and goes back to the main menu with the back key.
#pragma once

#include "game/ui/ButtonLayers.h"

namespace eng {
class Scene;
}

namespace tc {

class MoreScene : public SBLayer {
public:
    static eng::Scene* createScene();
    bool init() override;
    void onEnter() override;
    void onExit() override;
    void callback_btn(Button* button, TAG_BTN tag) override;

protected:
    MoreScene() = default;
    template <class T, class... Args>
    friend T* eng::createAutoreleased(Args&&... args);
};

}  // namespace tc

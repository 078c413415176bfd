// The main menu screen. For now its backdrop, bottom bar and animated title, which the logo
// screen leads to; the buttons, popups and checks arrive with the rest of the menu.
#pragma once

#include "game/ui/CsLayer.h"

namespace eng {
class Scene;
}

namespace tc {

class MainLayer : public CsLayer {
public:
    static eng::Scene* createScene();
    bool init() override;
    void onEnter() override;

protected:
    MainLayer() = default;
    template <class T, class... Args>
    friend T* eng::createAutoreleased(Args&&... args);
};

}  // namespace tc

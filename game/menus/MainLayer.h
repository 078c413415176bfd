// The main menu screen. For now an empty screen that the logo screen leads to; the menu's
// buttons, popups and checks arrive with the menus work.
#pragma once

#include "game/ui/CsLayer.h"

namespace eng {
class Scene;
}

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

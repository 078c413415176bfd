// The logo screen: the maker's logo over white, shown for at least one second and until the
// host's consent step has ended, then the main menu (or, by chance, the cross-promotion
// screen). It takes no input.
#pragma once

#include "game/ui/CsLayer.h"

namespace eng {
class Scene;
}

namespace tc {

class IntroScene : public CsLayer {
public:
    static constexpr const char* kLogoImage = "etc/CI_vantoro480x800.png";
    static constexpr float kTickInterval = 0.1f;
    // Ten ticks: one second at the least.
    static constexpr int kMinimumTicks = 10;

    static eng::Scene* createScene();
    bool init() override;

    int getTickCount() const { return tickCount_; }

protected:
    IntroScene() = default;
    template <class T, class... Args>
    friend T* eng::createAutoreleased(Args&&... args);

private:
    void tick(float);

    int tickCount_ = 0;
};

}  // namespace tc

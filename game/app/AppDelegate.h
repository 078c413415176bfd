// The game's application delegate: the launch sequence (view, frame rate, design size,
// progress, host questions, random seed, atlas, first screen), background and foreground,
// and following the surface when its size changes. The program and the scene tests run it.
#pragma once

#include <ctime>
#include <functional>

#include "engine/app/Application.h"

namespace eng {
class Scene;
}

namespace tc {

class AppDelegate : public eng::ApplicationDelegate {
public:
    static constexpr const char* kViewName = "tilecrafter";
    static constexpr float kDesignWidth = 480;
    static constexpr float kDesignHeight = 800;
    static constexpr const char* kAtlas = "pack.plist";

    // The terms-agreement screen shown before the logo when its manager asks for it: by
    // default the Korean terms agreement (game/consent); tests put in their own.
    struct AgreementScreen {
        std::function<bool()> isNeeded;
        std::function<eng::Scene*()> create;
    };
    static void setAgreementScreen(AgreementScreen screen);

    // `clock` gives the seconds the random generator is seeded with (the wall clock unless a
    // test gives its own).
    explicit AppDelegate(std::function<std::time_t()> clock = {});

    void initContextAttributes() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void applicationScreenSizeChanged(int width, int height) override;

private:
    std::function<std::time_t()> clock_;
};

}  // namespace tc

// The built-in player on the terms screen of Korean devices: ticks both boxes and presses
// OK, as a person who accepts would, by touches on where the screen shows them.
#pragma once

#include "ScreenDriver.h"

namespace autoplay {

class AgreeDriver : public ScreenDriver {
public:
    const char* name() const override { return "terms"; }
    bool recognises(const eng::Scene* scene) const override;
    void onScreenShown(Context& ctx) override;
    void plan(Context& ctx) override;

private:
    int step_ = 0;
};

}  // namespace autoplay

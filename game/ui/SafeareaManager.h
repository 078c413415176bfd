// The two scale factors every screen applies: the screen scale on each scene's root layer
// and the background scale on full-screen backgrounds and dimmers. Both stay (1, 1); the
// exact-fit design resolution does the stretching.
#pragma once

#include "engine/base/Geometry.h"

namespace tc {

class SafeareaManager {
public:
    static SafeareaManager* getInstance();
    virtual ~SafeareaManager() = default;

    void setScreenScale(const eng::Vec2& scale) { screenScale_ = scale; }
    eng::Vec2 getScreenScale() const { return screenScale_; }
    void setBgScale(const eng::Vec2& scale) { bgScale_ = scale; }
    eng::Vec2 getBgScale() const { return bgScale_; }

private:
    SafeareaManager() = default;

    eng::Vec2 screenScale_{1, 1};
    eng::Vec2 bgScale_{1, 1};
};

}  // namespace tc

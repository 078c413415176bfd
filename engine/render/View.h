// The view: the drawing surface in pixels and the design resolution laid over it. The
// platform supplies the concrete view (a window on desktop, an offscreen surface headless)
// through a factory, so game code creates one by name without knowing which it gets.
#pragma once

#include <functional>
#include <string>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace eng {

enum class ResolutionPolicy { ExactFit };

// What the app asks of the drawing surface before it is made.
struct ContextAttributes {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8, multisampleCount = 0;
};

class View : public Ref {
public:
    using Factory = std::function<View*(const std::string& name)>;
    // Installed by the platform before the app launches.
    static void setFactory(Factory factory);
    // Autoreleased; null when no platform installed a factory.
    static View* create(const std::string& name);

    static void setContextAttributes(const ContextAttributes& attrs);
    static ContextAttributes getContextAttributes();

    const std::string& getName() const { return name_; }

    // The surface in pixels.
    Size getFrameSize() const { return frame_; }
    virtual void setFrameSize(float width, float height);

    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    Size getDesignResolutionSize() const { return design_; }
    bool hasResolutionPolicy() const { return hasPolicy_; }
    ResolutionPolicy getResolutionPolicy() const { return policy_; }

    // A window of any shape shows the design area whole and undistorted: one scale for
    // both axes, centred, with bars of `barColor` on the sides it does not fill. Touches,
    // clips and drawing all follow the same mapping. Off (exact fit stretches each axis),
    // the default, as on a phone whose screen has the design's shape.
    void setLetterboxed(bool on);
    bool isLetterboxed() const { return letterboxed_; }
    void setBarColor(const Color4B& color) { barColor_ = color; }
    const Color4B& getBarColor() const { return barColor_; }
    // Where the design area lies on a surface of `width` x `height` pixels (origin top left):
    // the whole surface, or the centred part letterboxing leaves.
    Rect viewportIn(float width, float height) const;

    // Pixels per design unit on each axis (exact fit stretches each axis on its own).
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;

    // Design units (origin bottom left) to window pixels (origin top left), and back.
    Rect designToPixels(const Rect& designRect) const;
    Vec2 pixelsToDesign(const Vec2& pixel) const;

    // Asks the platform to close the surface; the app ends after the frame.
    virtual void end() {}

protected:
    explicit View(std::string name);
    void updateScale();

private:
    std::string name_;
    Size frame_{480, 800};
    Size design_{480, 800};
    bool hasPolicy_ = false;
    ResolutionPolicy policy_ = ResolutionPolicy::ExactFit;
    float scaleX_ = 1, scaleY_ = 1;
    bool letterboxed_ = false;
    Color4B barColor_{0, 0, 0, 255};
    Vec2 offset_{0, 0};  // the design area's top left corner in frame pixels
};

}  // namespace eng

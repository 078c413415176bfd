/*
 * Maps between design units and surface pixels, and holds the factory and surface attributes used
 * when a view is made. The setters for size and letterboxing store their input and then call
 * updateScale, which derives the scales and offset that both conversions read. A new setter that
 * affects the mapping must do the same.
 */
#include "engine/render/View.h"

#include <algorithm>
#include <utility>

namespace eng {

namespace {
// Function-local statics are built on first use, so a factory can be installed even during another
// file's static initialisation.
View::Factory& factorySlot() {
    static View::Factory factory;
    return factory;
}
ContextAttributes& attributesSlot() {
    static ContextAttributes attrs;
    return attrs;
}
}  // namespace

void View::setFactory(Factory factory) {
    factorySlot() = std::move(factory);
}

View* View::create(const std::string& name) {
    const Factory& factory = factorySlot();
    if (!factory) return nullptr;
    return factory(name);
}

void View::setContextAttributes(const ContextAttributes& attrs) {
    attributesSlot() = attrs;
}
ContextAttributes View::getContextAttributes() {
    return attributesSlot();
}

View::View(std::string name) : name_(std::move(name)) {
    updateScale();
}

void View::setFrameSize(float width, float height) {
    // A minimised window reports zero; keeping the last good size keeps the maths finite.
    if (!(width > 0) || !(height > 0)) return;
    frame_ = Size(width, height);
    updateScale();
}

void View::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    if (!(width > 0) || !(height > 0)) return;
    design_ = Size(width, height);
    policy_ = policy;
    hasPolicy_ = true;
    updateScale();
}

void View::setLetterboxed(bool on) {
    letterboxed_ = on;
    updateScale();
}

Rect View::viewportIn(float width, float height) const {
    if (!letterboxed_ || !(width > 0) || !(height > 0)) return Rect(0, 0, width, height);
    // The smaller ratio lets both axes fit. A 480 x 800 design on 1000 x 800 pixels gets scale 1
    // and lies at x 260, with equal bars left and right.
    const float scale = std::min(width / design_.width, height / design_.height);
    const float w = design_.width * scale, h = design_.height * scale;
    return Rect((width - w) / 2, (height - h) / 2, w, h);
}

void View::updateScale() {
    Rect viewport = viewportIn(frame_.width, frame_.height);
    // The setters refuse sizes that are not positive, so design_ cannot make these divisions
    // divide by zero.
    scaleX_ = viewport.size.width / design_.width;
    scaleY_ = viewport.size.height / design_.height;
    offset_ = viewport.origin;
}

Size View::getVisibleSize() const {
    // Exact fit shows the whole design area, stretched.
    return design_;
}

Vec2 View::getVisibleOrigin() const {
    return Vec2(0, 0);
}

Rect View::designToPixels(const Rect& r) const {
    float x = offset_.x + r.origin.x * scaleX_;
    float w = r.size.width * scaleX_;
    float h = r.size.height * scaleY_;
    // The y axis flips, so the rectangle's top edge in design units gives the pixel origin. Bars
    // are equal above and below, which puts design y 0 at frame height minus offset_.y.
    float y = frame_.height - offset_.y - (r.origin.y + r.size.height) * scaleY_;
    return Rect(x, y, w, h);
}

Vec2 View::pixelsToDesign(const Vec2& p) const {
    return Vec2((p.x - offset_.x) / scaleX_, (frame_.height - offset_.y - p.y) / scaleY_);
}

}  // namespace eng

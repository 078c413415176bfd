#include "engine/render/View.h"

#include <utility>

namespace eng {

namespace {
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

void View::updateScale() {
    scaleX_ = frame_.width / design_.width;
    scaleY_ = frame_.height / design_.height;
}

Size View::getVisibleSize() const {
    // Exact fit shows the whole design area, stretched.
    return design_;
}

Vec2 View::getVisibleOrigin() const {
    return Vec2(0, 0);
}

Rect View::designToPixels(const Rect& r) const {
    float x = r.origin.x * scaleX_;
    float w = r.size.width * scaleX_;
    float h = r.size.height * scaleY_;
    float y = frame_.height - (r.origin.y + r.size.height) * scaleY_;
    return Rect(x, y, w, h);
}

Vec2 View::pixelsToDesign(const Vec2& p) const {
    return Vec2(p.x / scaleX_, (frame_.height - p.y) / scaleY_);
}

}  // namespace eng

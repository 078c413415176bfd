// Solid-colour layers, drawn as one untextured quad.
#include "engine/scene/ColorLayer.h"

#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

namespace eng {

// Builds a coloured rectangle node and, on draw, transforms its four corners and queues them as a
// single quad. The size is read here once, so a later view change doesn't resize the layer; with
// no view set it is 480 by 800.
ColorLayer* ColorLayer::create(const Color4B& color) {
    const Size s = Director::getInstance()->getVisibleSize();
    return create(color, s.width, s.height);
}

ColorLayer* ColorLayer::create(const Color4B& color, float width, float height) {
    auto* layer = new ColorLayer();
    if (!layer->initWithColor(color, width, height)) {
        layer->release();
        return nullptr;
    }
    // The pool now owns the creating reference, so a caller must hold its own to keep the layer
    // past the next drain.
    layer->autorelease();
    return layer;
}

bool ColorLayer::initWithColor(const Color4B& color, float width, float height) {
    if (!Layer::init()) return false;
    setColor(Color3B{color.r, color.g, color.b});
    setOpacity(color.a);
    // Negative and NaN sizes fail the comparison and become 0, which draw skips.
    setContentSize(Size(width > 0 ? width : 0, height > 0 ? height : 0));
    return true;
}

void ColorLayer::draw(Renderer& renderer, const AffineTransform& transform) {
    const Size s = getContentSize();
    if (s.width <= 0 || s.height <= 0 || visitOpacity_ == 0) return;
    const Color4B c{visitColor_.r, visitColor_.g, visitColor_.b, visitOpacity_};
    // Corners go row by row, not around the edge: 100 by 50 gives (0,0), (100,0), (0,50),
    // (100,50).
    const Vec2 corners[4] = {{0, 0}, {s.width, 0}, {0, s.height}, {s.width, s.height}};
    Vertex v[4];
    for (int i = 0; i < 4; ++i) {
        const Vec2 p = transform.apply(corners[i]);
        v[i].x = p.x;
        v[i].y = p.y;
        v[i].color = c;
    }
    renderer.addQuad(nullptr, BlendMode::Alpha, v);
}

}  // namespace eng

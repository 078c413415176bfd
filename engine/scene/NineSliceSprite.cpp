/*
 * Draws a picture stretched to any content size while its corners keep their own size. The cap
 * insets cut the picture into a 3 x 3 grid; computeQuads pairs each source cell with a cell of the
 * content box, and draw sends the resulting nine quads to the renderer. The creation paths all end
 * in initWithSpriteFrame, which needs the frame stored before the insets and size are worked out.
 * Quads are rebuilt on every draw, so a changed size, colour or inset needs no invalidation.
 */
#include "engine/scene/NineSliceSprite.h"

#include <algorithm>

#include "engine/asset/SpriteFrameCache.h"
#include "engine/asset/Texture.h"
#include "engine/asset/TextureCache.h"

namespace eng {

namespace {

// Splits `target` into three spans for source spans a | middle | b: the caps keep their
// length, the middle takes the rest; a target shorter than both caps shrinks them alike.
void spans(float a, float b, float target, float out[4]) {
    float caps = a + b;
    // With caps 10 and 20, a target of 100 gives 0, 10, 80, 100. A target of 15 halves the caps to
    // 5 and 10 and gives 0, 5, 5, 15, an empty middle.
    if (caps > target && caps > 0) {
        float k = target / caps;
        a *= k;
        b *= k;
    }
    out[0] = 0;
    out[1] = a;
    // After shrinking, rounding could put target - b just below a; the max keeps the spans from
    // running backwards.
    out[2] = std::max(a, target - b);
    out[3] = target;
}

}  // namespace

NineSliceSprite* NineSliceSprite::createWithSpriteFrameName(const std::string& frameName,
                                                            const Rect& capInsets) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    return frame ? createWithSpriteFrame(frame, capInsets) : nullptr;
}

NineSliceSprite* NineSliceSprite::createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    if (!frame) return nullptr;
    auto* s = new NineSliceSprite();
    if (s->initWithSpriteFrame(frame, capInsets)) {
        s->autorelease();
        return s;
    }
    s->release();
    return nullptr;
}

NineSliceSprite* NineSliceSprite::create(const std::string& imageFile, const Rect& capInsets) {
    Texture* texture = TextureCache::getInstance()->addImage(imageFile);
    return texture ? createWithSpriteFrame(SpriteFrame::createWithTexture(texture), capInsets)
                   : nullptr;
}

bool NineSliceSprite::initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    if (!frame || !Node::init()) return false;
    // Stored first, because setCapInsets and getOriginalSize both measure the picture through
    // frame_.
    frame_ = frame;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setCapInsets(capInsets);
    setContentSize(getOriginalSize());
    return true;
}

Size NineSliceSprite::getOriginalSize() const {
    return frame_ ? frame_->getRect().size : Size();
}

void NineSliceSprite::setCapInsets(const Rect& capInsets) {
    Size picture = getOriginalSize();
    Rect c = capInsets;
    // An inset without area, such as an empty rectangle, means thirds: a 30 x 60 picture gets a
    // middle of 10 x 20 starting at (10, 20).
    if (c.size.width <= 0 || c.size.height <= 0) {
        c = Rect(picture.width / 3, picture.height / 3, picture.width / 3, picture.height / 3);
    }
    // Insets from a caller may reach outside the picture; sampling there would show the
    // neighbouring atlas frames.
    c.origin.x = std::clamp(c.origin.x, 0.0f, picture.width);
    c.origin.y = std::clamp(c.origin.y, 0.0f, picture.height);
    // The size is limited by what the clamped origin leaves, so the origin must be settled first.
    // In a picture 30 wide, an inset at 25 of width 10 is cut to 5, leaving no right cap.
    c.size.width = std::clamp(c.size.width, 0.0f, picture.width - c.origin.x);
    c.size.height = std::clamp(c.size.height, 0.0f, picture.height - c.origin.y);
    capInsets_ = c;
}

void NineSliceSprite::computeQuads(const AffineTransform& transform,
                                   std::vector<Vertex>& out) const {
    out.clear();
    if (!frame_) return;
    Size picture = getOriginalSize();
    const Size& box = getContentSize();
    const Rect& c = capInsets_;
    // Source edges in the upright picture, measured from its bottom-left, +y up.
    float left = c.origin.x, right = picture.width - c.getMaxX();
    // The inset's y counts down from the picture's top edge, while srcY counts up from the bottom.
    // For a height of 60 and an inset at y 10 of height 30, top is 10, bottom is 20 and srcY is 0,
    // 20, 50, 60.
    float top = c.origin.y, bottom = picture.height - c.getMaxY();
    float srcX[4] = {0, left, picture.width - right, picture.width};
    float srcY[4] = {0, bottom, picture.height - top, picture.height};
    float dstX[4], dstY[4];
    spans(left, right, box.width, dstX);
    spans(bottom, top, box.height, dstY);

    Color3B rgb = getDisplayedColor();
    Color4B color{rgb.r, rgb.g, rgb.b, getDisplayedOpacity()};
    // Nine cells of four vertices; cells with no area are emitted too, so the count is the same
    // for any size.
    out.reserve(36);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            // Corner order within a cell: bottom-left, bottom-right, top-left, top-right. Row 0 is
            // the bottom row.
            const int xs[4] = {col, col + 1, col, col + 1};
            const int ys[4] = {row, row, row + 1, row + 1};
            for (int k = 0; k < 4; ++k) {
                Vertex v;
                Vec2 p = transform.apply(Vec2(dstX[xs[k]], dstY[ys[k]]));
                v.x = p.x;
                v.y = p.y;
                v.color = color;
                // Takes a point in the upright picture, so the frame alone decides where that lies
                // in the texture.
                frame_->uvAt(srcX[xs[k]], srcY[ys[k]], v.u, v.v);
                out.push_back(v);
            }
        }
    }
}

void NineSliceSprite::draw(Renderer& renderer, const AffineTransform& transform) {
    std::vector<Vertex> quads;
    computeQuads(transform, quads);
    // Without a frame computeQuads leaves the list empty, so frame_ is never dereferenced here
    // when null.
    for (std::size_t i = 0; i + 4 <= quads.size(); i += 4)
        renderer.addQuad(frame_->getTexture(), BlendMode::Alpha, &quads[i]);
}

}  // namespace eng

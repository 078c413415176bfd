/*
 * Shows one picture as a single textured quad. Apart from the plain create(), which leaves the
 * sprite without a picture, the creators and initWith functions lead to setSpriteFrame(), which
 * stores the frame and resets the content size to the picture's untrimmed size; a custom size must
 * be set after that. On each draw the quad is worked out anew from the frame, the content box, the
 * flips and the displayed colour, then handed to the renderer.
 */
#include "engine/scene/Sprite.h"

#include <utility>

#include "engine/asset/SpriteFrameCache.h"
#include "engine/asset/Texture.h"
#include "engine/asset/TextureCache.h"

namespace eng {

namespace {
// Quads go out bottom-left, bottom-right, top-left, top-right.
constexpr int kBL = 0, kBR = 1, kTL = 2, kTR = 3;
}  // namespace

Sprite* Sprite::create() {
    auto* node = new Sprite();
    if (node->init()) {
        node->autorelease();
        return node;
    }
    node->release();
    return nullptr;
}

Sprite* Sprite::create(const std::string& imageFile) {
    Texture* texture = TextureCache::getInstance()->addImage(imageFile);
    return texture ? createWithTexture(texture) : nullptr;
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& frameName) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    return frame ? createWithSpriteFrame(frame) : nullptr;
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    if (!frame) return nullptr;
    auto* s = new Sprite();
    if (s->initWithSpriteFrame(frame)) {
        s->autorelease();
        return s;
    }
    s->release();
    return nullptr;
}

Sprite* Sprite::createWithTexture(Texture* texture) {
    if (!texture) return nullptr;
    return createWithSpriteFrame(SpriteFrame::createWithTexture(texture));
}

Sprite* Sprite::createWithTexture(Texture* texture, const Rect& rect) {
    if (!texture) return nullptr;
    return createWithSpriteFrame(SpriteFrame::create(texture, rect));
}

bool Sprite::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

bool Sprite::initWithTexture(Texture* texture) {
    if (!texture) return false;
    return initWithSpriteFrame(SpriteFrame::createWithTexture(texture));
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    // Not the virtual init(): a subclass's init() may well be what called us.
    if (!frame || !Sprite::init()) return false;
    setSpriteFrame(frame);
    return true;
}

bool Sprite::initWithFile(const std::string& imageFile) {
    // A failed load needs no check here: the null texture makes initWithTexture() return false.
    return initWithTexture(TextureCache::getInstance()->addImage(imageFile));
}

bool Sprite::initWithSpriteFrameName(const std::string& frameName) {
    return initWithSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName));
}

void Sprite::setSpriteFrame(const std::string& frameName) {
    // An unknown name leaves the current picture in place.
    if (SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName))
        setSpriteFrame(frame);
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (!frame) return;
    frame_ = frame;
    setContentSize(frame->getOriginalSize());
}

Texture* Sprite::getTexture() const {
    return frame_ ? frame_->getTexture() : nullptr;
}

void Sprite::setTextureRect(const Rect& rect) {
    if (Texture* texture = getTexture()) {
        // Builds a new frame on the same texture instead of changing the old one, which other
        // sprites may share. Without a texture only the content size changes.
        frame_ = SpriteFrame::create(texture, rect);
    }
    setContentSize(rect.size);
}

void Sprite::computeQuad(const AffineTransform& transform, Vertex out[4]) const {
    // Asks the parent chain instead of using the values stored by visit(), so the result is also
    // right outside a drawing pass.
    Color3B c = getDisplayedColor();
    Color4B color{c.r, c.g, c.b, getDisplayedOpacity()};
    const Size& box = getContentSize();

    // Where the picture sits in the content box: all of it, or the trimmed part at its offset.
    float left = 0, bottom = 0, w = box.width, h = box.height;
    // Used when there is no frame: the whole texture, with v = 1 at the bottom because v runs
    // downwards.
    float uv[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    if (frame_) {
        const Size& original = frame_->getOriginalSize();
        w = frame_->getRect().size.width;
        h = frame_->getRect().size.height;
        // A frame's original size may differ from a content size set by hand; scale with it.
        float kx = original.width > 0 ? box.width / original.width : 1.0f;
        // A zero original size falls back to a factor of 1 to avoid dividing by zero.
        float ky = original.height > 0 ? box.height / original.height : 1.0f;
        // The offset is measured between centres. An 100 x 80 picture trimmed to 60 x 40 with
        // offset (5, -10), in a 200 x 80 box, has kx = 2 and ky = 1: left = (20 + 5) * 2 = 50,
        // bottom = 20 - 10 = 10, and the quad is 120 x 40.
        left = ((original.width - w) / 2 + frame_->getOffset().x) * kx;
        bottom = ((original.height - h) / 2 + frame_->getOffset().y) * ky;
        w *= kx;
        h *= ky;
        frame_->cornerUVs(uv);
    }
    // A flip mirrors the picture inside the content box, trim offset included.
    if (flipX_) {
        // In the example above, left becomes 200 - (50 + 120) = 30, so the margins swap sides
        // along with the picture.
        left = box.width - (left + w);
        // Pairs each left corner with the right one in its row, which depends on the corner order
        // 0 to 3 set above.
        for (int a : {kBL, kTL}) std::swap(uv[a], uv[a + 1]);
    }
    if (flipY_) {
        bottom = box.height - (bottom + h);
        std::swap(uv[kBL], uv[kTL]);
        std::swap(uv[kBR], uv[kTR]);
    }
    const Vec2 corners[4] = {
        {left, bottom}, {left + w, bottom}, {left, bottom + h}, {left + w, bottom + h}};
    fillQuad(out, transform, corners, uv, color);
}

void Sprite::draw(Renderer& renderer, const AffineTransform& transform) {
    const Size& box = getContentSize();
    // An empty box has nothing to show. A sprite with a size but no frame is still sent, with a
    // null texture.
    if (box.width == 0 || box.height == 0) return;
    Vertex v[4];
    computeQuad(transform, v);
    renderer.addQuad(getTexture(), blend_, v);
}

}  // namespace eng

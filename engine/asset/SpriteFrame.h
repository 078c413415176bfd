// One picture inside a texture: the atlas loader makes them, sprites, nine-slice sprites and
// frame animations show them. All sizes are texture pixels (one pixel per design unit).
#pragma once

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace eng {

class Texture;

class SpriteFrame : public Ref {
public:
    // `rect`: the stored (trimmed) picture in the texture, origin top-left, size before any
    // rotation. `rotated`: stored turned 90 degrees clockwise, so it covers rect.h x rect.w.
    // `offset`: centre of the trimmed picture minus centre of the original, +y up.
    // `originalSize`: the untrimmed size. Autoreleased; null without a texture.
    static SpriteFrame* create(Texture* texture, const Rect& rect, bool rotated = false,
                               const Vec2& offset = {}, const Size& originalSize = {});
    // The whole texture as one untrimmed frame.
    static SpriteFrame* createWithTexture(Texture* texture);

    Texture* getTexture() const { return texture_.get(); }
    const Rect& getRect() const { return rect_; }
    bool isRotated() const { return rotated_; }
    const Vec2& getOffset() const { return offset_; }
    const Size& getOriginalSize() const { return originalSize_; }
    bool isTrimmed() const { return offset_ != Vec2() || originalSize_ != rect_.size; }

    // The frame's picture as texture coordinates (0..1, v down) of its four corners, as seen
    // upright: bottom-left, bottom-right, top-left, top-right. Rotation is undone here.
    void cornerUVs(float uv[4][2]) const;
    // The texture coordinate of a point given in the upright trimmed picture (pixels from its
    // bottom-left, +y up); nine-slice sprites cut frames with it.
    void uvAt(float px, float py, float& u, float& v) const;

private:
    SpriteFrame() = default;
    RefPtr<Texture> texture_;
    Rect rect_;
    bool rotated_ = false;
    Vec2 offset_;
    Size originalSize_;
};

}  // namespace eng

/*
 * Describes one picture inside a texture and converts points of its upright form to texture
 * coordinates. The four corners go through the same point conversion that callers can use
 * directly, so rotation and the vertical flip are handled in one place.
 */
#include "engine/asset/SpriteFrame.h"

#include "engine/asset/Texture.h"

namespace eng {

SpriteFrame* SpriteFrame::create(Texture* texture, const Rect& rect, bool rotated,
                                 const Vec2& offset, const Size& originalSize) {
    if (!texture) return nullptr;
    auto* f = new SpriteFrame();
    f->texture_ = texture;
    f->rect_ = rect;
    f->rotated_ = rotated;
    f->offset_ = offset;
    // Without a positive original size the frame counts as untrimmed in size.
    f->originalSize_ =
        (originalSize.width > 0 && originalSize.height > 0) ? originalSize : rect.size;
    f->autorelease();
    return f;
}

SpriteFrame* SpriteFrame::createWithTexture(Texture* texture) {
    if (!texture) return nullptr;
    return create(texture, Rect(0, 0, float(texture->width()), float(texture->height())));
}

void SpriteFrame::uvAt(float px, float py, float& u, float& v) const {
    float tw = texture_ ? float(texture_->width()) : 1.0f;
    float th = texture_ ? float(texture_->height()) : 1.0f;
    float tx, ty;
    if (rotated_) {
        // Stored turned a quarter clockwise: the upright bottom-left lands on the stored
        // top-left, the upright left edge runs along the stored top edge.
        tx = rect_.origin.x + py;
        ty = rect_.origin.y + px;
    } else {
        // py counts upwards but texture rows count downwards, hence the flip: with rect
        // (10,20,30,50) the point (0,0) lands at y 70 here, and at y 20 when rotated.
        tx = rect_.origin.x + px;
        ty = rect_.origin.y + (rect_.size.height - py);
    }
    u = tx / tw;
    v = ty / th;
}

void SpriteFrame::cornerUVs(float uv[4][2]) const {
    float w = rect_.size.width, h = rect_.size.height;
    uvAt(0, 0, uv[0][0], uv[0][1]);
    uvAt(w, 0, uv[1][0], uv[1][1]);
    uvAt(0, h, uv[2][0], uv[2][1]);
    uvAt(w, h, uv[3][0], uv[3][1]);
}

}  // namespace eng

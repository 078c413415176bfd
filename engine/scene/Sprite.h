// A textured rectangle: a frame from the atlas, a whole image, or (with no texture) a
// rectangle in the node's colour. The building block of every screen's art.
#pragma once

#include <string>

#include "engine/asset/SpriteFrame.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"

namespace eng {

class Texture;

class Sprite : public Node {
public:
    // An untextured sprite; give it a size with setTextureRect.
    static Sprite* create();
    // Null (reported once by the texture cache) when the image cannot be loaded.
    static Sprite* create(const std::string& imageFile);
    // Null (reported once by the frame cache) when no frame has that name.
    static Sprite* createWithSpriteFrameName(const std::string& frameName);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    static Sprite* createWithTexture(Texture* texture);
    // A sub-rectangle (texture pixels, origin top-left) of a texture.
    static Sprite* createWithTexture(Texture* texture, const Rect& rect);

    // Set-ups for subclasses' own init(); false when the picture is missing.
    bool init() override;
    bool initWithTexture(Texture* texture);
    bool initWithSpriteFrame(SpriteFrame* frame);
    bool initWithFile(const std::string& imageFile);
    bool initWithSpriteFrameName(const std::string& frameName);

    // Shows another frame; the content size becomes that frame's untrimmed size. An unknown
    // name leaves the sprite as it was (and is reported once).
    void setSpriteFrame(const std::string& frameName);
    void setSpriteFrame(SpriteFrame* frame);
    SpriteFrame* getSpriteFrame() const { return frame_.get(); }
    Texture* getTexture() const;
    // With a texture: the untrimmed part of it shown (texture pixels, origin top-left).
    // Without: the size of the coloured rectangle. Either way it becomes the content size.
    void setTextureRect(const Rect& rect);
    void setFlippedX(bool flipped) { flipX_ = flipped; }
    void setFlippedY(bool flipped) { flipY_ = flipped; }

    void setBlendMode(BlendMode mode) { blend_ = mode; }

    // The four corners (bottom-left, bottom-right, top-left, top-right) through `transform`
    // with the displayed colour and opacity; what draw() hands the renderer.
    void computeQuad(const AffineTransform& transform, Vertex out[4]) const;
    void draw(Renderer& renderer, const AffineTransform& transform) override;

protected:
    Sprite() = default;

private:
    RefPtr<SpriteFrame> frame_;
    BlendMode blend_ = BlendMode::Alpha;
    bool flipX_ = false, flipY_ = false;
};

}  // namespace eng

// A stretchable frame (popup backgrounds, buttons): the picture is cut into nine parts by cap
// insets; corners keep their size, edges stretch along one axis and the centre along both.
#pragma once

#include <string>
#include <vector>

#include "engine/asset/SpriteFrame.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"

namespace eng {

class NineSliceSprite : public Node {
public:
    // `capInsets` is the centre part inside the picture (pixels, origin top-left of the
    // picture). An empty rectangle cuts the picture in thirds. Null when the frame or image
    // is missing.
    static NineSliceSprite* createWithSpriteFrameName(const std::string& frameName,
                                                      const Rect& capInsets = {});
    static NineSliceSprite* createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets = {});
    static NineSliceSprite* create(const std::string& imageFile, const Rect& capInsets = {});

    bool initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets);

    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return capInsets_; }
    // The picture's own size (its trimmed part); the content size starts there.
    Size getOriginalSize() const;
    SpriteFrame* getSpriteFrame() const { return frame_.get(); }

    // The 36 vertices (nine quads of four, row by row from the bottom-left) through
    // `transform`, with the displayed colour; what draw() hands the renderer.
    void computeQuads(const AffineTransform& transform, std::vector<Vertex>& out) const;
    void draw(Renderer& renderer, const AffineTransform& transform) override;

protected:
    NineSliceSprite() = default;

private:
    RefPtr<SpriteFrame> frame_;
    Rect capInsets_;
};

}  // namespace eng

#include "engine/scene/Label.h"

#include <algorithm>
#include <cmath>

#include "engine/asset/Texture.h"
#include "engine/render/View.h"
#include "engine/scene/Director.h"

namespace eng {

Label* Label::create() {
    auto* node = new Label();
    if (node->init()) {
        node->autorelease();
        return node;
    }
    node->release();
    return nullptr;
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& fontName,
                                   float fontSize, const Size& dimensions,
                                   TextHAlignment hAlignment, TextVAlignment vAlignment) {
    Label* label = create();
    if (!label) return nullptr;
    label->fontSize_ = fontSize;
    label->dimensions_ = dimensions;
    label->hAlign_ = hAlignment;
    label->vAlign_ = vAlignment;
    label->text_ = text;
    label->relayout();
    return label;
}

bool Label::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    relayout();
    return true;
}

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    relayout();
}

void Label::setHorizontalAlignment(TextHAlignment h) {
    setAlignment(h, vAlign_);
}
void Label::setAlignment(TextHAlignment h, TextVAlignment v) {
    if (h == hAlign_ && v == vAlign_) return;
    hAlign_ = h;
    vAlign_ = v;
    relayout();
}

void Label::relayout() {
    int size = int(std::lround(std::clamp(fontSize_, 1.0f, 512.0f)));
    int wrap = dimensions_.width > 0 ? int(std::floor(dimensions_.width)) : 0;
    block_ = text_.empty() ? TextBlock() : TextLayout::getInstance()->layout(text_, size, wrap);

    // The texture spans the box width when there is one, so alignment happens inside it.
    float texW = wrap > 0 ? float(wrap) : float(block_.width);
    float texH = float(block_.height);
    Size box(dimensions_.width > 0 ? dimensions_.width : texW,
             dimensions_.height > 0 ? dimensions_.height : texH);
    float y = 0;
    if (vAlign_ == TextVAlignment::Top)
        y = box.height - texH;
    else if (vAlign_ == TextVAlignment::Center)
        y = std::floor((box.height - texH) / 2);
    textRect_ = Rect(0, y, texW, texH);
    drawRect_ = textRect_;
    setContentSize(box);
    renderDirty_ = true;
}

float Label::renderScale() {
    View* view = Director::getInstance()->getView();
    if (!view) return 1;
    float s = std::max(view->getScaleX(), view->getScaleY());
    if (!(s > 1)) return 1;
    return std::min(4.0f, std::ceil(s * 4) / 4);
}

void Label::rerender() {
    renderDirty_ = false;
    float scale = renderScale();
    renderedScale_ = scale;
    int size = int(std::lround(std::clamp(fontSize_, 1.0f, 512.0f)));
    TextBlock block = block_;
    if (scale != 1) {
        size = int(std::lround(std::clamp(fontSize_ * scale, 1.0f, 512.0f)));
        block = TextLayout::getInstance()->resize(block_, size);
    }
    int w = int(std::ceil(textRect_.size.width * scale - 1e-3f));
    int h = int(std::ceil(textRect_.size.height * scale - 1e-3f));
    // Hinted glyphs do not grow exactly with the size: a line set at 1.25 times the size can
    // be a few pixels wider than 1.25 times the line, and its last glyph would be cut. The
    // texture grows to hold it, and the quad grows with it so every texel stays one pixel.
    int needW = std::max(w, block.width), needH = std::max(h, block.height);
    drawRect_ = textRect_;
    if (needW > w || needH > h) {
        float extraW = float(needW - w) / scale, extraH = float(needH - h) / scale;
        if (hAlign_ == TextHAlignment::Center)
            drawRect_.origin.x -= extraW / 2;
        else if (hAlign_ == TextHAlignment::Right)
            drawRect_.origin.x -= extraW;
        drawRect_.origin.y -= extraH;  // rows run top down: extra rows go below
        drawRect_.size.width += extraW;
        drawRect_.size.height += extraH;
        w = needW;
        h = needH;
    }
    std::vector<std::uint8_t> rgba;
    if (block.lines.empty() || w <= 0 || h <= 0 ||
        !TextLayout::getInstance()->render(block, size, w, h, hAlign_, rgba)) {
        texture_.reset();
        return;
    }
    // Reusing the texture lets a device refresh its copy instead of making a new one.
    if (texture_ && texture_->referenceCount() == 1 &&
        texture_->updatePixels(w, h, std::move(rgba)))
        return;
    texture_ = Texture::createWithRgba(w, h, std::move(rgba));
}

Texture* Label::getTexture() {
    // A resized window changes the pixel size the glyphs are wanted at.
    if (renderDirty_ || renderScale() != renderedScale_) rerender();
    return texture_.get();
}

void Label::computeQuad(const AffineTransform& transform, Vertex out[4]) {
    Color3B node = getDisplayedColor();
    std::uint8_t opacity = getDisplayedOpacity();
    Color4B color{
        std::uint8_t(textColor_.r * node.r / 255), std::uint8_t(textColor_.g * node.g / 255),
        std::uint8_t(textColor_.b * node.b / 255), std::uint8_t(textColor_.a * opacity / 255)};
    const Rect& r = drawRect_;
    const Vec2 corners[4] = {{r.getMinX(), r.getMinY()},
                             {r.getMaxX(), r.getMinY()},
                             {r.getMinX(), r.getMaxY()},
                             {r.getMaxX(), r.getMaxY()}};
    const float uv[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    fillQuad(out, transform, corners, uv, color);
}

void Label::draw(Renderer& renderer, const AffineTransform& transform) {
    Texture* texture = getTexture();
    if (!texture) return;
    Vertex v[4];
    computeQuad(transform, v);
    renderer.addQuad(texture, BlendMode::Alpha, v);
}

}  // namespace eng

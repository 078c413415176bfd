// A text in the system font, optionally inside a box with alignment and wrapping: every
// caption, message and number written as text. The glyphs are rendered into a texture once
// per change of text, size or box, never per frame.
#pragma once

#include <string>

#include "engine/base/Ref.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"
#include "engine/text/TextLayout.h"

namespace eng {

class Texture;

class Label : public Node {
public:
    // `dimensions` of {0, 0}: the label is as big as its text; a width alone wraps lines at
    // it and the height follows the text; both: a fixed box the text is aligned in. The
    // font name is the caller's wish only: the face is the Noto face of each script run.
    static Label* createWithSystemFont(const std::string& text, const std::string& fontName,
                                       float fontSize, const Size& dimensions = {0, 0},
                                       TextHAlignment hAlignment = TextHAlignment::Left,
                                       TextVAlignment vAlignment = TextVAlignment::Top);
    static Label* create();

    bool init() override;

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    float getSystemFontSize() const { return fontSize_; }
    const Size& getDimensions() const { return dimensions_; }
    void setHorizontalAlignment(TextHAlignment h);
    void setAlignment(TextHAlignment h, TextVAlignment v);
    // The glyphs' colour, multiplied with the node colour when drawn.
    void setTextColor(const Color4B& color) { textColor_ = color; }

    // The content size follows every change at once (the text is measured, not rendered).
    // Number of lines after wrapping.
    int getStringNumLines() const { return int(block_.lines.size()); }
    // The rendered text (null for an empty string or when no font was found).
    Texture* getTexture();
    // Where the text's texture sits inside the content box (design units, from bottom-left).
    Rect getTextRect() const { return textRect_; }

    void computeQuad(const AffineTransform& transform, Vertex out[4]);
    void draw(Renderer& renderer, const AffineTransform& transform) override;
    // The window's pixels per design unit, in quarter steps from 1 to 4, so text stays sharp
    // in a window bigger than the design size.
    static float renderScale();

protected:
    Label() = default;

private:
    void relayout();
    void rerender();

    std::string text_;
    float fontSize_ = 12;
    Size dimensions_;
    TextHAlignment hAlign_ = TextHAlignment::Left;
    TextVAlignment vAlign_ = TextVAlignment::Top;
    Color4B textColor_{255, 255, 255, 255};
    TextBlock block_;
    Rect textRect_;
    // Where the texture is drawn: the text rectangle, widened when the glyphs set at the
    // window's pixel size come out wider than the design size scaled up.
    Rect drawRect_;
    RefPtr<Texture> texture_;
    bool renderDirty_ = true;
    // Window pixels per design unit the texture was rendered for.
    float renderedScale_ = 1;
};

}  // namespace eng

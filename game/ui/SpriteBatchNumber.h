// A number (or a short string of digit-like characters) drawn as a centred row of atlas
// digit frames. The sprites live in a batch the screen owns, so every digit draws in the
// screen's one atlas batch; this object only remembers them to redraw, move, hide or glide
// them. It draws nothing itself; the screen adds it as a child to keep it alive.
#pragma once

#include "engine/base/Geometry.h"
#include "engine/base/RefList.h"
#include "engine/scene/Node.h"

namespace eng {
class Sprite;
class SpriteBatch;
}  // namespace eng

namespace tc {

class SpriteBatchNumber : public eng::Node {
public:
    // Every digit sprite carries this tag in the batch; moving touches only these.
    static constexpr int kDigitTag = 88;
    static constexpr std::uint8_t kDigitOpacity = 225;
    // Buffer sizes, terminating zero included: up to 19 characters of text, and frame
    // names (prefix, number, ".png") of up to 49 characters.
    static constexpr int kTextSize = 20;
    static constexpr int kNameSize = 50;

    // Text, centre x and y in the batch's space, cell width (distance between digit
    // centres) and height, z-order in the batch, frame-name prefix, the batch. A text
    // longer than 19 characters is cut to its first 19; a prefix longer than 49 draws no
    // digits rather than guessing at a cut name, and a character whose frame name would
    // not fit in 49 characters is left out.
    static SpriteBatchNumber* create(const char* text, float x, float y, float cellWidth,
                                     float cellHeight, int zOrder, const char* prefix,
                                     eng::SpriteBatch* batch);
    // The same with the number in decimal; a negative number draws as "0".
    static SpriteBatchNumber* create(int number, float x, float y, float cellWidth,
                                     float cellHeight, int zOrder, const char* prefix,
                                     eng::SpriteBatch* batch);
    ~SpriteBatchNumber() override;

    void setNum(int number);
    void setNum(const char* text);
    // Moves the row to a new centre at once, keeping its spacing.
    void setPositionNum(const eng::Vec2& position);
    // Glides the row to a new centre; the stored centre is the new one at once, so a
    // rebuild during the glide lands there without animation.
    void moveTo(float duration, const eng::Vec2& position);
    void moveTo(float duration, float x, float y) { moveTo(duration, eng::Vec2(x, y)); }
    void setVisibleNum(bool visible);

    const char* getText() const { return text_; }
    const char* getPrefix() const { return prefix_; }
    const eng::Vec2& getPositionNum() const { return position_; }
    const eng::RefList<eng::Sprite>& getDigits() const { return digits_; }

    // The frame name of one character: prefix, character code minus '0', ".png" ('0' is
    // 0, ':' is 10, '/' is -1). False, with `out` emptied, when it does not fit.
    static bool frameName(const char* prefix, char c, char* out, int outSize);

protected:
    SpriteBatchNumber() = default;
    template <class T, class... Args>
    friend T* eng::createAutoreleased(Args&&... args);

private:
    static SpriteBatchNumber* make(const char* text, float x, float y, float cellWidth,
                                   float cellHeight, int zOrder, const char* prefix,
                                   eng::SpriteBatch* batch);
    void storeText(const char* text);
    static void formatNumber(int number, char* out, int outSize);
    void makeNumSprite();

    eng::RefList<eng::Sprite> digits_;
    eng::SpriteBatch* batch_ = nullptr;  // owned by the screen
    char text_[kTextSize] = {};
    char prefix_[kNameSize] = {};
    bool prefixFits_ = true;
    eng::Vec2 position_;
    eng::Size cellSize_;
    int zOrder_ = 0;
};

}  // namespace tc

/*
 * Draws a number as a centred row of digit sprites in a batch. Creation and setNum store the text
 * in a fixed buffer, then makeNumSprite throws the old sprites away and builds one per character
 * from frames named by prefix and digit. Moving and hiding act on the existing sprites, with
 * position_ kept as the row's centre for the next rebuild.
 */
#include "game/ui/SpriteBatchNumber.h"

#include <cstdio>
#include <cstring>

#include "engine/action/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatch.h"

namespace tc {

namespace {

// Copies at most size - 1 bytes and always terminates; true when nothing was cut.
bool boundedCopy(char* out, int size, const char* in) {
    // With no room even for the terminator nothing is written.
    if (size <= 0) return false;
    if (!in) in = "";
    int n = 0;
    while (n < size - 1 && in[n] != '\0') {
        out[n] = in[n];
        ++n;
    }
    out[n] = '\0';
    // Stopping on the terminator means all was copied: "12345" into size 4 leaves "123" and
    // returns false.
    return in[n] == '\0';
}

}  // namespace

SpriteBatchNumber::~SpriteBatchNumber() = default;

SpriteBatchNumber* SpriteBatchNumber::make(const char* text, float x, float y, float cellWidth,
                                           float cellHeight, int zOrder, const char* prefix,
                                           eng::SpriteBatch* batch) {
    SpriteBatchNumber* number = eng::createAutoreleased<SpriteBatchNumber>();
    if (!number) return nullptr;
    number->batch_ = batch;
    number->storeText(text);
    // A cut prefix would name frames of another set: such a number draws nothing.
    number->prefixFits_ = boundedCopy(number->prefix_, kNameSize, prefix);
    number->position_ = eng::Vec2(x, y);
    number->cellSize_ = eng::Size(cellWidth, cellHeight);
    number->zOrder_ = zOrder;
    number->makeNumSprite();
    return number;
}

SpriteBatchNumber* SpriteBatchNumber::create(const char* text, float x, float y, float cellWidth,
                                             float cellHeight, int zOrder, const char* prefix,
                                             eng::SpriteBatch* batch) {
    return make(text, x, y, cellWidth, cellHeight, zOrder, prefix, batch);
}

SpriteBatchNumber* SpriteBatchNumber::create(int number, float x, float y, float cellWidth,
                                             float cellHeight, int zOrder, const char* prefix,
                                             eng::SpriteBatch* batch) {
    char text[kTextSize];
    formatNumber(number, text, kTextSize);
    // make copies the text into the object, so this local buffer may go afterwards.
    return make(text, x, y, cellWidth, cellHeight, zOrder, prefix, batch);
}

void SpriteBatchNumber::formatNumber(int number, char* out, int outSize) {
    // Negative numbers are shown as 0, so -5 gives "0" and no minus sign reaches frameName.
    std::snprintf(out, static_cast<size_t>(outSize), "%d", number < 0 ? 0 : number);
}

void SpriteBatchNumber::storeText(const char* text) {
    boundedCopy(text_, kTextSize, text);
}

bool SpriteBatchNumber::frameName(const char* prefix, char c, char* out, int outSize) {
    if (!out || outSize <= 0) return false;
    // The character's distance from '0' goes into the name: '7' with prefix "n" gives "n7.png",
    // and ':' just after '9' gives "n10.png".
    int code = static_cast<unsigned char>(c) - '0';
    int written =
        std::snprintf(out, static_cast<size_t>(outSize), "%s%d.png", prefix ? prefix : "", code);
    // snprintf returns the length the whole name needs, so a value of outSize or more means it was
    // cut. The buffer is emptied so that no partial name is left in it.
    if (written < 0 || written >= outSize) {
        out[0] = '\0';
        return false;
    }
    return true;
}

void SpriteBatchNumber::setNum(int number) {
    formatNumber(number, text_, kTextSize);
    makeNumSprite();
}

void SpriteBatchNumber::setNum(const char* text) {
    storeText(text);
    makeNumSprite();
}

void SpriteBatchNumber::makeNumSprite() {
    // Old digits leave the batch with their actions untouched: a glide still under way
    // belongs to sprites that are going anyway.
    for (eng::Sprite* digit : digits_) {
        if (digit->getParent()) digit->getParent()->removeChild(digit, false);
    }
    digits_.clear();

    const int n = static_cast<int>(std::strlen(text_));
    // Checked after the old digits are gone, so setting an empty text clears the number.
    if (n == 0 || !batch_ || !prefixFits_) return;
    for (int i = 0; i < n; ++i) {
        char name[kNameSize];
        // A character without a usable name or sprite is skipped, but i still advances, so its
        // cell stays blank and the others keep their places.
        if (!frameName(prefix_, text_[i], name, kNameSize)) continue;
        eng::Sprite* digit = eng::Sprite::createWithSpriteFrameName(name);
        if (!digit) continue;
        digit->setOpacity(kDigitOpacity);
        // Centres the row on position_.x: three cells of width 20 at x 100 land at 80, 100 and
        // 120, two at 90 and 110.
        digit->setPosition(position_.x - (n - 1) * 0.5f * cellSize_.width + i * cellSize_.width,
                           position_.y);
        batch_->addChild(digit, zOrder_, kDigitTag);
        digits_.pushBack(digit);
    }
}

void SpriteBatchNumber::setPositionNum(const eng::Vec2& position) {
    const eng::Vec2 offset = position - position_;
    position_ = position;
    for (eng::Sprite* digit : digits_) {
        if (digit->getTag() == kDigitTag) digit->setPosition(digit->getPosition() + offset);
    }
}

void SpriteBatchNumber::moveTo(float duration, const eng::Vec2& position) {
    const eng::Vec2 offset = position - position_;
    // Takes the target at once, before the digits arrive, so a setNum during the glide builds its
    // new digits at the target.
    position_ = position;
    for (eng::Sprite* digit : digits_) {
        digit->runAction(eng::MoveTo::create(duration, digit->getPosition() + offset));
    }
}

// The flag is not stored: it reaches the present sprites, and a later setNum builds its digits
// without it.
void SpriteBatchNumber::setVisibleNum(bool visible) {
    for (eng::Sprite* digit : digits_) digit->setVisible(visible);
}

}  // namespace tc

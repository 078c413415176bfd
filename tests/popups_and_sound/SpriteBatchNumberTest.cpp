// Digit rows: where each digit sits, which frame it shows, and what a rebuild, a move, a
// glide and hiding do, against the real atlas.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/asset/SpriteFrameCache.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatch.h"
#include "game/ui/SpriteBatchNumber.h"
#include "tests/popups_and_sound/ExtrasSupport.h"

namespace {

using tc::SpriteBatchNumber;

// Checks rows of digit sprites that are laid out inside a shared sprite batch. The fixture boots a
// scene holding a layer and the batch; a row joins the layer, while its digits become children of
// the batch. The tests therefore look from two sides: through the row's own digit list, and by
// counting tagged children in the batch, which shows up sprites a rebuild left behind. Glides only
// progress when a test advances the harness clock.
class DigitRow : public extras_test::ContentTest {
protected:
    void SetUp() override {
        ContentTest::SetUp();
        // A skip in the base SetUp only returns from that function, so without this check the
        // scene would be built without its content.
        if (IsSkipped()) return;
        scene_ = eng::Scene::create();
        layer_ = eng::Layer::create();
        scene_->addChild(layer_);
        batch_ = eng::SpriteBatch::create("pack.png");
        ASSERT_NE(batch_, nullptr);
        layer_->addChild(batch_);
        ASSERT_TRUE(harness().bootScene(scene_));
    }

    // Passes a null row through instead of adding it to the layer, so the calling test can assert
    // on it. The fixed 15 is the z order the digits get in the batch.
    SpriteBatchNumber* make(const char* text, float x, float y, float w,
                            const char* prefix = "num_") {
        SpriteBatchNumber* n = SpriteBatchNumber::create(text, x, y, w, 29, 15, prefix, batch_);
        if (n) layer_->addChild(n);
        return n;
    }

    std::vector<float> xs(const SpriteBatchNumber* n) const {
        std::vector<float> out;
        for (eng::Sprite* s : n->getDigits()) out.push_back(s->getPositionX());
        return out;
    }

    // The frame a digit shows, by name: the cache's frame object is shared.
    static bool shows(const eng::Sprite* s, const std::string& name) {
        // Compares pointers, not names: two sprites show the same frame only if both hold the
        // cache's object.
        return s->getSpriteFrame() ==
               eng::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    }

    // Walks the batch itself rather than a row's list, so digits the row has already forgotten
    // still count.
    std::size_t taggedInBatch() const {
        std::size_t count = 0;
        for (eng::Node* child : batch_->getChildren())
            if (child->getTag() == SpriteBatchNumber::kDigitTag) ++count;
        return count;
    }

    eng::Scene* scene_ = nullptr;
    eng::Layer* layer_ = nullptr;
    eng::SpriteBatch* batch_ = nullptr;
};

TEST_F(DigitRow, RowsAreCentredOnTheirPosition) {
    struct Case {
        const char* text;
        float x, width;
        std::vector<float> expected;
    };
    // Digit i of n sits at x + (i - (n - 1) / 2) * width. For "1000" at 337 with width 18 the
    // first is 337 - 1.5 * 18 = 310, and the rest follow 18 apart.
    const Case cases[] = {
        {"7", 200, 18, {200}},
        {"00", 450, 11, {444.5f, 455.5f}},
        {"123", 100, 21, {79, 100, 121}},
        {"1000", 337, 18, {310, 328, 346, 364}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SpriteBatchNumber* n = make(c.text, c.x, 40, c.width, "time_");
        ASSERT_NE(n, nullptr);
        ASSERT_EQ(n->getDigits().size(), std::strlen(c.text));
        EXPECT_EQ(xs(n), c.expected);
        for (std::size_t i = 0; i < n->getDigits().size(); ++i) {
            eng::Sprite* s = n->getDigits()[i];
            EXPECT_FLOAT_EQ(s->getPositionY(), 40);
            EXPECT_EQ(s->getOpacity(), 225);
            EXPECT_EQ(s->getTag(), SpriteBatchNumber::kDigitTag);
            EXPECT_EQ(s->getLocalZOrder(), 15);
            EXPECT_EQ(s->getParent(), batch_);
            EXPECT_TRUE(shows(s, std::string("time_") + c.text[i] + ".png"));
        }
        // Empties the row so its digits don't pile up in the batch over the cases; the count of 0
        // after the loop relies on it.
        n->setNum("");
    }
    EXPECT_EQ(taggedInBatch(), 0u);
}

TEST_F(DigitRow, FrameNamesFollowTheCharacterCode) {
    struct Case {
        const char* prefix;
        char c;
        const char* name;
    };
    // The number in the name is the character code minus that of '0': ':' comes right after '9'
    // and gives 10, '/' comes right before '0' and gives -1.
    const Case cases[] = {
        {"num_", '0', "num_0.png"},    {"num_", '9', "num_9.png"}, {"time_", ':', "time_10.png"},
        {"time_", '/', "time_-1.png"}, {"", '5', "5.png"},
    };
    for (const Case& c : cases) {
        char name[SpriteBatchNumber::kNameSize];
        ASSERT_TRUE(SpriteBatchNumber::frameName(c.prefix, c.c, name, sizeof name));
        EXPECT_STREQ(name, c.name);
    }
    // The atlas has no "time_10.png": the colon draws nothing, the others keep their places.
    SpriteBatchNumber* clock = make("5:0", 100, 40, 10, "time_");
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(xs(clock), (std::vector<float>{90, 110}));

    // A name that would not fit is refused whole, never cut or written past the buffer.
    char small[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    // The limit passed is 6, less than the array's 8, so the bytes past it can reveal an overrun.
    // A refusal still leaves an empty string at the start.
    EXPECT_FALSE(SpriteBatchNumber::frameName("num_", '1', small, 6));
    EXPECT_EQ(small[0], '\0');
    EXPECT_EQ(small[6], 'x');
    char exact[10];  // "num_1.png" and its terminating zero
    EXPECT_FALSE(SpriteBatchNumber::frameName("num_", '1', exact, 9));
    EXPECT_TRUE(SpriteBatchNumber::frameName("num_", '1', exact, 10));
    EXPECT_STREQ(exact, "num_1.png");
}

TEST_F(DigitRow, NumbersAndRebuilds) {
    SpriteBatchNumber* n = make("9", 240, 100, 21);
    ASSERT_NE(n, nullptr);
    ASSERT_EQ(n->getDigits().size(), 1u);
    eng::Sprite* old = n->getDigits()[0];
    // The rebuild below takes this sprite out of the batch; the extra reference keeps it alive so
    // its parent can be read afterwards. The release further down balances it.
    old->retain();

    n->setNum(10);
    EXPECT_STREQ(n->getText(), "10");
    // Two digits of width 21 around 240 sit half a width to either side: 240 - 10.5 and 240 +
    // 10.5.
    EXPECT_EQ(xs(n), (std::vector<float>{229.5f, 250.5f}));
    EXPECT_EQ(old->getParent(), nullptr);
    EXPECT_EQ(taggedInBatch(), 2u);
    EXPECT_TRUE(shows(n->getDigits()[0], "num_1.png"));
    EXPECT_TRUE(shows(n->getDigits()[1], "num_0.png"));
    old->release();

    // Negative numbers show as a single 0. The last value is the smallest int, written as a
    // subtraction because 2147483648 doesn't fit in an int.
    for (int negative : {-5, -1, -2147483647 - 1}) {
        n->setNum(negative);
        EXPECT_STREQ(n->getText(), "0");
        ASSERT_EQ(n->getDigits().size(), 1u);
        EXPECT_TRUE(shows(n->getDigits()[0], "num_0.png"));
    }
    SpriteBatchNumber* fromInt = SpriteBatchNumber::create(-12, 50, 50, 10, 10, 1, "num_", batch_);
    ASSERT_NE(fromInt, nullptr);
    EXPECT_STREQ(fromInt->getText(), "0");

    n->setNum(2147483647);
    EXPECT_STREQ(n->getText(), "2147483647");
    EXPECT_EQ(n->getDigits().size(), 10u);

    n->setNum("");
    EXPECT_TRUE(n->getDigits().empty());
    EXPECT_EQ(taggedInBatch(), 1u);  // only fromInt's digit is left
}

TEST_F(DigitRow, OverLongTextAndPrefixStayInTheirBuffers) {
    const std::string longText(40, '8');
    SpriteBatchNumber* n = make(longText.c_str(), 240, 100, 5);
    ASSERT_NE(n, nullptr);
    // Text is cut, not refused: 19 of the 40 characters remain, both on creation and in setNum.
    EXPECT_EQ(std::string(n->getText()), std::string(19, '8'));
    EXPECT_EQ(n->getDigits().size(), 19u);
    n->setNum(longText.c_str());
    EXPECT_EQ(std::strlen(n->getText()), 19u);

    const std::string longPrefix(80, 'p');
    SpriteBatchNumber* p = make("12", 240, 100, 5, longPrefix.c_str());
    ASSERT_NE(p, nullptr);
    // The prefix is cut to 49 characters, which leaves no room for a digit and ".png", so the row
    // exists but draws nothing.
    EXPECT_EQ(std::strlen(p->getPrefix()), 49u);
    EXPECT_TRUE(p->getDigits().empty());

    // A 44-letter prefix leaves room for one-digit names ("...0.png" is 49) only.
    const std::string edgePrefix(44, 'q');
    SpriteBatchNumber* e = make("1:", 240, 100, 5, edgePrefix.c_str());
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->getDigits().empty());  // no such frames, and ':' ("10") does not fit

    // Null text gives a valid, empty row rather than a failed creation.
    SpriteBatchNumber* none = make(nullptr, 1, 1, 1);
    ASSERT_NE(none, nullptr);
    EXPECT_STREQ(none->getText(), "");
    EXPECT_TRUE(none->getDigits().empty());
}

TEST_F(DigitRow, MovingGlidingAndHiding) {
    SpriteBatchNumber* n = make("123", 100, 50, 21);
    ASSERT_NE(n, nullptr);
    // A sprite of the batch that is not a digit stays put when the row moves.
    eng::Sprite* other = eng::Sprite::createWithSpriteFrameName("num_5.png");
    other->setPosition(10, 10);
    // Shares the digits' parent and z order 15 but carries its own tag, 7.
    batch_->addChild(other, 15, 7);

    n->setPositionNum({200, 80});
    EXPECT_EQ(xs(n), (std::vector<float>{179, 200, 221}));
    EXPECT_FLOAT_EQ(n->getDigits()[0]->getPositionY(), 80);
    EXPECT_FLOAT_EQ(other->getPositionX(), 10);

    n->moveTo(0.5f, 300, 80);
    // The row reports its target as soon as the glide starts, while the sprites are still on their
    // way.
    EXPECT_FLOAT_EQ(n->getPositionNum().x, 300);
    harness().advance(0.25);
    float mid = n->getDigits()[1]->getPositionX();
    EXPECT_GT(mid, 200);
    EXPECT_LT(mid, 300);
    // 0.25 + 0.5 seconds is past the 0.5 second glide, so the digits must rest exactly on the
    // target.
    harness().advance(0.5);
    EXPECT_EQ(xs(n), (std::vector<float>{279, 300, 321}));

    // A rebuild during a glide lands at the new centre at once.
    n->moveTo(1.0f, {100, 80});
    harness().advance(0.1);
    n->setNum(45);
    EXPECT_EQ(xs(n), (std::vector<float>{89.5f, 110.5f}));
    // Runs past the end of the interrupted glide, to show that nothing left of it shifts the new
    // digits.
    harness().advance(1.0);
    EXPECT_EQ(xs(n), (std::vector<float>{89.5f, 110.5f}));

    n->setVisibleNum(false);
    for (eng::Sprite* s : n->getDigits()) EXPECT_FALSE(s->isVisible());
    // Hiding applies to the sprites present at that moment; the rebuild creates a new digit, which
    // is visible again.
    n->setNum(7);
    ASSERT_EQ(n->getDigits().size(), 1u);
    EXPECT_TRUE(n->getDigits()[0]->isVisible());
}

}  // namespace

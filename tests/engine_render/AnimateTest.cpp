// Frame animation: which frame shows at each step, loops, restoring the first frame, and
// refusing animations that could not play.
#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "engine/action/Animate.h"
#include "engine/asset/SpriteFrame.h"
#include "engine/asset/Texture.h"
#include "engine/scene/Sprite.h"

using eng::Animate;
using eng::Animation;
using eng::SpriteFrame;

namespace {

class Animations : public rt::CacheReset {
protected:
    void SetUp() override {
        CacheReset::SetUp();
        eng::Texture* tex = eng::Texture::createWithRgba(16, 4, rt::makePixels(16, 4, [](int, int) {
                                                             return rt::Rgba{255, 255, 255, 255};
                                                         }));
        for (int i = 0; i < 4; ++i)
            frames.push_back(SpriteFrame::create(tex, eng::Rect(float(i * 4), 0, 4, 4)));
    }
    std::vector<SpriteFrame*> frames;  // held by the pool until the test ends
};

}  // namespace

TEST_F(Animations, ShowsEachFrameForItsDelayAcrossLoops) {
    // Three frames of 0.1 s, played twice, stepped at 60 frames a second.
    Animation* animation = Animation::create({frames[0], frames[1], frames[2]}, 0.1f, 2);
    ASSERT_NE(animation, nullptr);
    Animate* animate = Animate::create(animation);
    ASSERT_NE(animate, nullptr);
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.6f);

    eng::Sprite* sprite = eng::Sprite::createWithSpriteFrame(frames[3]);
    animate->startWithTarget(sprite);
    for (int k = 1; k <= 36; ++k) {
        animate->step(1.0f / 60);
        int expected = std::min(k / 6, 5) % 3;
        EXPECT_EQ(sprite->getSpriteFrame(), frames[std::size_t(expected)]) << "frame " << k;
    }
    EXPECT_TRUE(animate->isDone());
    animate->stop();
    // Without restoring, the last frame stays.
    EXPECT_EQ(sprite->getSpriteFrame(), frames[2]);
}

TEST_F(Animations, RestoresTheOriginalFrameWhenAsked) {
    Animation* animation = Animation::create({frames[0], frames[1]}, 0.05f);
    animation->setRestoreOriginalFrame(true);
    eng::Sprite* sprite = eng::Sprite::createWithSpriteFrame(frames[3]);
    Animate* animate = Animate::create(animation);
    animate->startWithTarget(sprite);
    animate->step(0.06f);
    EXPECT_EQ(sprite->getSpriteFrame(), frames[1]);
    animate->stop();
    EXPECT_EQ(sprite->getSpriteFrame(), frames[3]);

    // A clone plays the same animation on its own clock.
    eng::RefPtr<Animate> copy = animate->clone();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getAnimation(), animation);
    copy->startWithTarget(sprite);
    copy->step(0.0f);
    EXPECT_EQ(sprite->getSpriteFrame(), frames[0]);
}

TEST_F(Animations, UnplayableAnimationsAreRefused) {
    EXPECT_EQ(Animation::create({}, 0.1f), nullptr);
    EXPECT_EQ(Animation::create({nullptr, nullptr}, 0.1f), nullptr);
    EXPECT_EQ(Animation::create({frames[0]}, 0.0f), nullptr);
    EXPECT_EQ(Animation::create({frames[0]}, -1.0f), nullptr);
    EXPECT_EQ(Animate::create(nullptr), nullptr);
    Animation* skipNull = Animation::create({nullptr, frames[1]}, 0.1f, 0);
    ASSERT_NE(skipNull, nullptr);
    EXPECT_EQ(skipNull->getFrames().size(), 1u);
    EXPECT_EQ(skipNull->getLoops(), 1u);

    // On a node that is not a sprite it runs its time and changes nothing.
    eng::Node* node = eng::Node::create();
    Animate* animate = Animate::create(skipNull);
    animate->startWithTarget(node);
    animate->step(0.2f);
    EXPECT_TRUE(animate->isDone());
    animate->stop();
}

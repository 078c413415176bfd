// Drawing only on change, on the headless platform's real software renderer: a still scene
// is not drawn again, a running action is drawn every frame, a delay between an animation's
// rounds and a pending timer are slept through, and the picture on the surface stays right.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/action/ActionInterval.h"
#include "engine/asset/Texture.h"
#include "engine/scene/ColorLayer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/time/Scheduler.h"
#include "tests/harness/HarnessTest.h"

namespace eng::test {
namespace {

class IdleFrames : public HarnessTest {
protected:
    void SetUp() override {
        HarnessTest::SetUp();
        Scene* scene = Scene::create();
        scene->addChild(ColorLayer::create(Color4B{0, 0, 255, 255}));
        box_ = Sprite::create();
        box_->setTextureRect(Rect(0, 0, 100, 100));
        box_->setColor(Color3B{255, 0, 0});
        box_->setPosition(100, 700);
        scene->addChild(box_);
        ASSERT_TRUE(harness().bootScene(scene));
        director()->setDrawOnlyWhenChanged(true);
        step(1);  // the first frame after the switch is always drawn
        drawnBefore_ = director()->getDrawnFrames();
    }

    static Director* director() { return Director::getInstance(); }
    void step(int frames) { harness().platform().step(frames); }
    unsigned long long drawnSince() const { return director()->getDrawnFrames() - drawnBefore_; }
    // Red where the box is, at design coordinates (origin bottom left).
    bool redAt(float x, float y) {
        int w = 0, h = 0;
        std::vector<std::uint8_t> rgba;
        if (!harness().platform().readPixels(w, h, rgba)) return false;
        const std::uint8_t* p =
            &rgba[(std::size_t(h - 1 - int(y)) * std::size_t(w) + std::size_t(x)) * 4];
        return p[0] == 255 && p[1] == 0 && p[2] == 0;
    }

    Sprite* box_ = nullptr;
    unsigned long long drawnBefore_ = 0;
};

TEST_F(IdleFrames, AStillSceneIsNotDrawnAgainAndStaysOnTheSurface) {
    step(60);
    EXPECT_EQ(drawnSince(), 0u);
    EXPECT_FALSE(director()->lastFrameDrawn());
    EXPECT_TRUE(std::isinf(director()->secondsUntilNextFrame()));
    EXPECT_EQ(director()->getTotalFrames(), 62u);  // the clock and the frame count go on
    EXPECT_TRUE(redAt(100, 700));

    // Asked for (a window uncovered), the same picture is drawn once more.
    director()->setNeedsRedraw();
    EXPECT_EQ(director()->secondsUntilNextFrame(), 0.0);
    step(3);
    EXPECT_EQ(drawnSince(), 1u);
}

TEST_F(IdleFrames, AMovingBoxIsDrawnEveryFrameUntilItStops) {
    box_->runAction(MoveBy::create(0.5f, {200, 0}));
    for (int i = 0; i < 30; ++i) {
        step(1);
        EXPECT_TRUE(director()->lastFrameDrawn()) << "frame " << i;
        EXPECT_EQ(director()->secondsUntilNextFrame(), 0.0);
    }
    step(5);
    EXPECT_EQ(drawnSince(), 30u);
    EXPECT_TRUE(std::isinf(director()->secondsUntilNextFrame()));
    EXPECT_TRUE(redAt(300, 700));
    EXPECT_FALSE(redAt(100, 700));
}

TEST_F(IdleFrames, NewPixelsOfATextureAreDrawn) {
    std::vector<std::uint8_t> white(4 * 4 * 4, 255);
    Texture* texture = Texture::createWithRgba(4, 4, white);
    ASSERT_NE(texture, nullptr);
    Sprite* sprite = Sprite::createWithTexture(texture);
    ASSERT_NE(sprite, nullptr);
    sprite->setPosition(300, 300);
    director()->getRunningScene()->addChild(sprite);
    step(2);
    EXPECT_EQ(drawnSince(), 1u);
    std::vector<std::uint8_t> black(4 * 4 * 4, 0);
    for (std::size_t i = 3; i < black.size(); i += 4) black[i] = 255;
    ASSERT_TRUE(texture->updatePixels(4, 4, black));  // same quad, other pixels
    step(2);
    EXPECT_EQ(drawnSince(), 2u);
}

TEST_F(IdleFrames, ADelayBetweenRoundsAndAPendingTimerAreSleptThrough) {
    // A flash every 1.1 s: 0.1 s of movement, 1 s of rest.
    box_->runAction(RepeatForever::create(Sequence::create(
        MoveBy::create(0.05f, {10, 0}), MoveBy::create(0.05f, {-10, 0}), DelayTime::create(1.0f))));
    step(7);  // through the movement
    double rest = director()->secondsUntilNextFrame();
    EXPECT_GT(rest, 0.9);
    EXPECT_LE(rest, 1.0);
    unsigned long long drawn = director()->getDrawnFrames();
    step(50);  // inside the rest
    EXPECT_EQ(director()->getDrawnFrames(), drawn);
    step(15);  // the next round moves again
    EXPECT_GT(director()->getDrawnFrames(), drawn);

    box_->stopAllActions();
    int fired = 0;
    box_->scheduleOnce([&](float) { ++fired; }, 2.0f, "later");
    step(2);
    rest = director()->secondsUntilNextFrame();
    EXPECT_GT(rest, 1.9);
    EXPECT_LE(rest, 2.0);
    // Per-frame updates poll state no event announces, so they bound the sleep, unless they
    // say they only react to what brings frames anyway.
    box_->scheduleUpdate();
    EXPECT_EQ(director()->secondsUntilNextFrame(), Director::kIdlePollSeconds);
    box_->scheduleUpdateWithoutIdlePoll();
    rest = director()->secondsUntilNextFrame();
    EXPECT_GT(rest, 1.9);
    EXPECT_LE(rest, 2.0);
    box_->unscheduleUpdate();
    // Work handed over by another thread runs at the next frame.
    director()->getScheduler()->performFunctionInMainThread([] {});
    EXPECT_EQ(director()->secondsUntilNextFrame(), 0.0);
    step(1);
    EXPECT_GT(director()->secondsUntilNextFrame(), 1.8);
    // Something that counts frames keeps them coming, one request per frame.
    director()->requestNextFrame();
    EXPECT_EQ(director()->secondsUntilNextFrame(), 0.0);
    step(1);
    EXPECT_GT(director()->secondsUntilNextFrame(), 1.8);
    EXPECT_EQ(fired, 0);
}

}  // namespace
}  // namespace eng::test

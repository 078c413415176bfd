// A letterboxed view on surfaces of other shapes: the picture keeps its shape, centred between
// bars of the bar colour, and touches, clips and drawing follow one mapping.
#include <gtest/gtest.h>

#include <vector>

#include "TestApp.h"
#include "engine/render/View.h"
#include "engine/render/sdl/SdlRenderDevice.h"
#include "engine/scene/ColorLayer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "tests/harness/HarnessTest.h"

namespace eng::test {
namespace {

class Letterbox : public HarnessTest {
protected:
    void SetUp() override {
        HarnessTest::SetUp();
        Scene* scene = Scene::create();
        scene->addChild(ColorLayer::create(Color4B{255, 0, 0, 255}));
        // Half outside the design area on the left: with bars it must not paint over them.
        Sprite* spill = Sprite::create();
        spill->setTextureRect(Rect(0, 0, 100, 100));
        spill->setColor(Color3B{0, 255, 0});
        spill->setPosition(0, 400);
        scene->addChild(spill);
        app_.firstScene = scene;
        ASSERT_TRUE(harness().boot(app_));
        view()->setLetterboxed(true);
        view()->setBarColor(Color4B{0, 0, 255, 255});
    }
    static View* view() { return Director::getInstance()->getView(); }
    std::uint32_t pixel(int x, int y) {
        int w = 0, h = 0;
        std::vector<std::uint8_t> rgba;
        if (!harness().platform().readPixels(w, h, rgba) || x >= w || y >= h) return 0;
        const std::uint8_t* p = &rgba[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
        return (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
    }
    RecordingDelegate app_;
};

TEST_F(Letterbox, AWideSurfaceCentresThePictureBetweenBars) {
    harness().resize(1000, 700);
    harness().step(1);
    // 480 x 800 at 0.875: 420 x 700, from x = 290 to 710.
    EXPECT_FLOAT_EQ(view()->getScaleX(), 0.875f);
    EXPECT_FLOAT_EQ(view()->getScaleY(), 0.875f);
    struct Probe {
        int x, y;
        std::uint32_t rgb;
    };
    const Probe probes[] = {
        {10, 350, 0x0000FF},   // left bar
        {280, 350, 0x0000FF},  // left bar, where the spilling sprite would reach
        {295, 350, 0x00FF00},  // the sprite's half inside the picture
        {500, 100, 0xFF0000},  // the picture
        {705, 690, 0xFF0000}, {720, 350, 0x0000FF},  // right bar
        {995, 5, 0x0000FF},
    };
    for (const Probe& p : probes) EXPECT_EQ(pixel(p.x, p.y), p.rgb) << p.x << "," << p.y;

    // Touches: window pixels (y down) to design units through the same mapping.
    EXPECT_EQ(view()->pixelsToDesign({500, 350}), Vec2(240, 400));
    EXPECT_EQ(view()->pixelsToDesign({290, 0}), Vec2(0, 800));
    EXPECT_EQ(view()->pixelsToDesign({710, 700}), Vec2(480, 0));
    EXPECT_EQ(view()->designToPixels(Rect(0, 0, 480, 800)), Rect(290, 0, 420, 700));

    // A clip in design units lands inside the picture, never in a bar.
    auto* device = dynamic_cast<SdlRenderDevice*>(harness().platform().device());
    ASSERT_NE(device, nullptr);
    int x = 0, y = 0, w = 0, h = 0;
    device->designRectToPixels(Rect(0, 100, 480, 600), x, y, w, h);
    EXPECT_EQ(x, 290);
    EXPECT_EQ(w, 420);
    // 87.5 to 612.5 pixels from the top, rounded outwards so no edge row is shaved.
    EXPECT_EQ(y, 87);
    EXPECT_EQ(h, 526);
}

TEST_F(Letterbox, ATallSurfaceGetsBarsAboveAndBelowAndTheRightShapeNone) {
    harness().resize(480, 1000);
    harness().step(1);
    EXPECT_EQ(view()->designToPixels(Rect(0, 0, 480, 800)), Rect(0, 100, 480, 800));
    EXPECT_EQ(pixel(240, 50), 0x0000FFu);
    EXPECT_EQ(pixel(240, 500), 0xFF0000u);
    EXPECT_EQ(pixel(240, 950), 0x0000FFu);
    EXPECT_EQ(view()->pixelsToDesign({240, 900}), Vec2(240, 0));

    harness().resize(960, 1600);  // the design's own shape: no bars, the whole surface
    harness().step(1);
    EXPECT_EQ(view()->designToPixels(Rect(0, 0, 480, 800)), Rect(0, 0, 960, 1600));
    EXPECT_EQ(pixel(5, 5), 0xFF0000u);
    EXPECT_EQ(pixel(955, 1595), 0xFF0000u);
}

}  // namespace
}  // namespace eng::test

// The exact-fit design resolution: scales, conversions both ways, and refused sizes.
#include <gtest/gtest.h>

#include "RenderTestSupport.h"

using eng::Rect;
using eng::Vec2;

TEST(View, ExactFitScalesEachAxisOnItsOwn) {
    // sx and sy are window size over the 480x800 design, taken per axis: 720x1280 gives 720 / 480
    // = 1.5 and 1280 / 800 = 1.6, so the picture may stretch unevenly.
    struct Case {
        float w, h, sx, sy;
    } cases[] = {
        {480, 800, 1, 1},
        {720, 1280, 1.5f, 1.6f},
        {333, 777, 333.0f / 480, 777.0f / 800},
        {1080, 1920, 2.25f, 2.4f},
        {800, 480, 800.0f / 480, 0.6f},  // a landscape window still shows the whole design
    };
    for (const Case& c : cases) {
        rt::TestView view(c.w, c.h);
        EXPECT_FLOAT_EQ(view.getScaleX(), c.sx) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(view.getScaleY(), c.sy) << c.w << "x" << c.h;
        EXPECT_EQ(view.getVisibleSize(), eng::Size(480, 800));
        EXPECT_EQ(view.getVisibleOrigin(), Vec2(0, 0));
    }
}

TEST(View, DesignAndPixelsConvertBothWaysWithYFlipped) {
    rt::TestView view(333, 777);
    // The design's bottom-left corner is the window's bottom-left pixel row.
    Vec2 bottomLeft = view.pixelsToDesign(Vec2(0, 777));
    EXPECT_NEAR(bottomLeft.x, 0, 1e-4);
    EXPECT_NEAR(bottomLeft.y, 0, 1e-4);
    Vec2 topRight = view.pixelsToDesign(Vec2(333, 0));
    EXPECT_NEAR(topRight.x, 480, 1e-3);
    EXPECT_NEAR(topRight.y, 800, 1e-3);

    // A rectangle near the top of the design lands near the top of the window.
    Rect px = view.designToPixels(Rect(100, 700, 50, 80));
    // A design rectangle starts at its bottom-left, a pixel one at its top-left. The top edge, 700
    // + 80 = 780, therefore sets the pixel y: 777 - 780 * 0.97125 = about 19.4.
    EXPECT_NEAR(px.origin.x, 100 * 333.0f / 480, 1e-3);
    EXPECT_NEAR(px.origin.y, 777 - 780 * 777.0f / 800, 1e-3);
    EXPECT_NEAR(px.size.width, 50 * 333.0f / 480, 1e-3);
    EXPECT_NEAR(px.size.height, 80 * 777.0f / 800, 1e-3);

    // With no height the top and bottom edges coincide, so the pixel origin is the point itself
    // and can be converted straight back.
    for (Vec2 d : {Vec2(0, 0), Vec2(240, 400), Vec2(479, 1), Vec2(31, 19)}) {
        Rect r = view.designToPixels(Rect(d.x, d.y, 0, 0));
        Vec2 back = view.pixelsToDesign(r.origin);
        EXPECT_NEAR(back.x, d.x, 1e-3);
        EXPECT_NEAR(back.y, d.y, 1e-3);
    }
}

TEST(View, SizesOfZeroOrLessAreIgnored) {
    rt::TestView view(720, 1280);
    // One good side must not be taken on its own: a width of 600 let through would make the x
    // scale 1.25 instead of 1.5.
    view.setFrameSize(0, 600);
    view.setFrameSize(600, -1);
    view.setDesignResolutionSize(0, 0, eng::ResolutionPolicy::ExactFit);
    EXPECT_EQ(view.getFrameSize(), eng::Size(720, 1280));
    EXPECT_EQ(view.getDesignResolutionSize(), eng::Size(480, 800));
    EXPECT_FLOAT_EQ(view.getScaleX(), 1.5f);
    // A real resize afterwards still applies.
    view.setFrameSize(240, 400);
    // 240 / 480 and 400 / 800 are both 0.5, which also shows the refused 0x0 design left 480x800
    // in force.
    EXPECT_FLOAT_EQ(view.getScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(view.getScaleY(), 0.5f);
}

TEST(View, CreateGoesThroughTheInstalledFactory) {
    // The factory is shared by the whole process, so it is cleared first rather than relying on
    // what ran before.
    eng::View::setFactory(nullptr);
    EXPECT_EQ(eng::View::create("Tilecrafter"), nullptr);
    std::string asked;
    eng::View::setFactory([&](const std::string& name) -> eng::View* {
        asked = name;
        auto* v = new rt::TestView(480, 800);
        // The pool takes over the new view's reference, so nothing here releases it by hand.
        v->autorelease();
        return v;
    });
    EXPECT_NE(eng::View::create("Tilecrafter"), nullptr);
    EXPECT_EQ(asked, "Tilecrafter");
    // The lambda refers to the local `asked`, so it must not stay installed once this test
    // returns.
    eng::View::setFactory(nullptr);
    eng::AutoreleasePool::instance().drain();
}

// Nine-slice sprites: corners keep their size, edges and centre stretch, and texture
// coordinates cut the picture at the insets (also for a rotated atlas frame).
#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "engine/asset/SpriteFrame.h"
#include "engine/asset/Texture.h"
#include "engine/scene/NineSliceSprite.h"

using eng::NineSliceSprite;
using eng::Rect;
using eng::Size;
using eng::Vertex;

namespace {

eng::Texture* sheet(int w, int h) {
    return eng::Texture::createWithRgba(w, h, rt::makePixels(w, h, [](int, int) {
                                            return rt::Rgba{255, 255, 255, 255};
                                        }));
}

// Quad k's bottom-left and top-right corners (quads go row by row from the bottom-left).
struct Box {
    float x0, y0, x1, y1;
};
Box quadBox(const std::vector<Vertex>& v, int k) {
    return {v[std::size_t(k) * 4].x, v[std::size_t(k) * 4].y, v[std::size_t(k) * 4 + 3].x,
            v[std::size_t(k) * 4 + 3].y};
}

class NineSlice : public rt::CacheReset {};

}  // namespace

TEST_F(NineSlice, CornersKeepTheirSizeWhileTheRestStretches) {
    // 30x20 picture; insets: 5 left, 10 right, 4 top, 6 bottom.
    NineSliceSprite* s = NineSliceSprite::createWithSpriteFrame(
        eng::SpriteFrame::createWithTexture(sheet(30, 20)), Rect(5, 4, 15, 10));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getContentSize(), Size(30, 20));
    s->setContentSize(Size(200, 100));
    std::vector<Vertex> v;
    s->computeQuads(eng::AffineTransform::identity(), v);
    ASSERT_EQ(v.size(), 36u);
    const Box expected[9] = {
        {0, 0, 5, 6},      {5, 0, 190, 6},  {190, 0, 200, 6},  {0, 6, 5, 96},       {5, 6, 190, 96},
        {190, 6, 200, 96}, {0, 96, 5, 100}, {5, 96, 190, 100}, {190, 96, 200, 100},
    };
    for (int k = 0; k < 9; ++k) {
        Box b = quadBox(v, k);
        EXPECT_FLOAT_EQ(b.x0, expected[k].x0) << "quad " << k;
        EXPECT_FLOAT_EQ(b.y0, expected[k].y0) << "quad " << k;
        EXPECT_FLOAT_EQ(b.x1, expected[k].x1) << "quad " << k;
        EXPECT_FLOAT_EQ(b.y1, expected[k].y1) << "quad " << k;
    }
    // The centre samples the picture's centre part: x 5..20, y (top-down) 4..14.
    const Vertex* centre = &v[4 * 4];
    EXPECT_FLOAT_EQ(centre[0].u, 5.0f / 30);
    EXPECT_FLOAT_EQ(centre[0].v, 14.0f / 20);
    EXPECT_FLOAT_EQ(centre[3].u, 20.0f / 30);
    EXPECT_FLOAT_EQ(centre[3].v, 4.0f / 20);
}

TEST_F(NineSlice, SmallerThanItsCapsShrinksThemAlike) {
    NineSliceSprite* s = NineSliceSprite::createWithSpriteFrame(
        eng::SpriteFrame::createWithTexture(sheet(30, 30)), Rect(10, 10, 10, 10));
    ASSERT_NE(s, nullptr);
    s->setContentSize(Size(10, 40));
    std::vector<Vertex> v;
    s->computeQuads(eng::AffineTransform::identity(), v);
    Box left = quadBox(v, 3), right = quadBox(v, 5);
    EXPECT_FLOAT_EQ(left.x1, 5);
    EXPECT_FLOAT_EQ(right.x0, 5);
    EXPECT_FLOAT_EQ(right.x1, 10);
    for (const Vertex& q : v) {
        EXPECT_GE(q.x, 0);
        EXPECT_LE(q.x, 10);
    }
}

TEST_F(NineSlice, InsetsOutsideThePictureAreClampedAndEmptyMeansThirds) {
    eng::SpriteFrame* frame = eng::SpriteFrame::createWithTexture(sheet(30, 30));
    NineSliceSprite* thirds = NineSliceSprite::createWithSpriteFrame(frame, Rect());
    ASSERT_NE(thirds, nullptr);
    EXPECT_EQ(thirds->getCapInsets(), Rect(10, 10, 10, 10));
    NineSliceSprite* wild = NineSliceSprite::createWithSpriteFrame(frame, Rect(-5, 20, 100, 100));
    ASSERT_NE(wild, nullptr);
    EXPECT_EQ(wild->getCapInsets(), Rect(0, 20, 30, 10));
    std::vector<Vertex> v;
    wild->computeQuads(eng::AffineTransform::identity(), v);
    for (const Vertex& q : v) {
        EXPECT_GE(q.u, 0);
        EXPECT_LE(q.u, 1);
        EXPECT_GE(q.v, 0);
        EXPECT_LE(q.v, 1);
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(NineSliceSprite::createWithSpriteFrameName("no-popup.png", Rect()), nullptr);
    testing::internal::GetCapturedStderr();
}

TEST_F(NineSlice, RotatedFrameIsCutUpright) {
    // Upright 6x4 picture stored turned at (2,0) of a 16x16 sheet (it covers 4 x 6 there).
    NineSliceSprite* s = NineSliceSprite::createWithSpriteFrame(
        eng::SpriteFrame::create(sheet(16, 16), Rect(2, 0, 6, 4), true), Rect(1, 1, 4, 2));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getContentSize(), Size(6, 4));
    std::vector<Vertex> v;
    s->computeQuads(eng::AffineTransform::identity(), v);
    // The bottom-left corner quad's bottom-left vertex is the upright picture's bottom-left,
    // which is stored at the frame's top-left.
    EXPECT_FLOAT_EQ(v[0].u, 2.0f / 16);
    EXPECT_FLOAT_EQ(v[0].v, 0.0f);
    // The top-right quad's top-right vertex: upright (6,4), stored at (2+4, 0+6).
    EXPECT_FLOAT_EQ(v[35].u, 6.0f / 16);
    EXPECT_FLOAT_EQ(v[35].v, 6.0f / 16);
}

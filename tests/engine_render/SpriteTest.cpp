// Sprites: content size, where the quad lands for trimmed, rotated and flipped frames, the
// colour of untextured sprites, and the pixels a rotated frame really puts on screen.
#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "engine/asset/SpriteFrame.h"
#include "engine/asset/Texture.h"
#include "engine/render/sdl/SdlRenderDevice.h"
#include "engine/scene/Sprite.h"

using eng::AffineTransform;
using eng::Rect;
using eng::Sprite;
using eng::SpriteFrame;
using eng::Vec2;
using eng::Vertex;

namespace {

eng::Texture* blankTexture(int w, int h) {
    return eng::Texture::createWithRgba(w, h, rt::makePixels(w, h, [](int, int) {
                                            return rt::Rgba{255, 255, 255, 255};
                                        }));
}

// The quad's corners in the sprite's own content space.
void localQuad(const Sprite* s, Vertex v[4]) {
    s->computeQuad(AffineTransform::identity(), v);
}

class Sprites : public rt::CacheReset {};

}  // namespace

TEST_F(Sprites, TrimmedFrameSitsAtItsOffsetInsideTheUntrimmedBox) {
    // A 10x8 picture trimmed to 4x2, its centre 1 right of and 2 below the picture's centre.
    eng::Texture* tex = blankTexture(16, 16);
    Sprite* s = Sprite::createWithSpriteFrame(
        SpriteFrame::create(tex, Rect(4, 0, 4, 2), false, Vec2(1, -2), eng::Size(10, 8)));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getContentSize(), eng::Size(10, 8));
    EXPECT_EQ(s->getAnchorPoint(), Vec2(0.5f, 0.5f));
    Vertex v[4];
    localQuad(s, v);
    // Left = (10 - 4) / 2 + 1 = 4; bottom = (8 - 2) / 2 - 2 = 1.
    EXPECT_FLOAT_EQ(v[0].x, 4);
    EXPECT_FLOAT_EQ(v[0].y, 1);
    EXPECT_FLOAT_EQ(v[3].x, 8);
    EXPECT_FLOAT_EQ(v[3].y, 3);
    // Texture coordinates cover the stored 4x2 block, v running down the image.
    EXPECT_FLOAT_EQ(v[0].u, 4.0f / 16);
    EXPECT_FLOAT_EQ(v[0].v, 2.0f / 16);
    EXPECT_FLOAT_EQ(v[3].u, 8.0f / 16);
    EXPECT_FLOAT_EQ(v[3].v, 0.0f);

    // Flipping mirrors the trimmed part within the box, offset included.
    s->setFlippedX(true);
    localQuad(s, v);
    EXPECT_FLOAT_EQ(v[0].x, 2);
    EXPECT_FLOAT_EQ(v[1].x, 6);
    EXPECT_FLOAT_EQ(v[0].u, 8.0f / 16);  // the picture's right edge now on the left
    s->setFlippedX(false);
    s->setFlippedY(true);
    localQuad(s, v);
    EXPECT_FLOAT_EQ(v[0].y, 5);
    EXPECT_FLOAT_EQ(v[2].y, 7);
    EXPECT_FLOAT_EQ(v[0].v, 0.0f);
}

TEST_F(Sprites, QuadFollowsTheNodeTransform) {
    Sprite* s = Sprite::createWithTexture(blankTexture(20, 10));
    ASSERT_NE(s, nullptr);
    s->setPosition(100, 50);
    s->setScale(2);
    Vertex v[4];
    s->computeQuad(s->getNodeToParentTransform(), v);
    // Anchored at its centre: 40x20 around (100, 50).
    EXPECT_FLOAT_EQ(v[0].x, 80);
    EXPECT_FLOAT_EQ(v[0].y, 40);
    EXPECT_FLOAT_EQ(v[3].x, 120);
    EXPECT_FLOAT_EQ(v[3].y, 60);
    EXPECT_EQ(s->getBoundingBox(), Rect(80, 40, 40, 20));
}

TEST_F(Sprites, UntexturedSpriteIsARectangleInItsColour) {
    Sprite* s = Sprite::create();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getTexture(), nullptr);
    s->setTextureRect(Rect(0, 0, 480, 3));
    s->setColor({12, 34, 56});
    s->setOpacity(78);
    EXPECT_EQ(s->getContentSize(), eng::Size(480, 3));
    Vertex v[4];
    localQuad(s, v);
    EXPECT_FLOAT_EQ(v[3].x, 480);
    EXPECT_FLOAT_EQ(v[3].y, 3);
    for (const Vertex& q : v) EXPECT_EQ(q.color, (eng::Color4B{12, 34, 56, 78}));
}

TEST_F(Sprites, MissingPicturesGiveNullAndSwitchingFramesResizes) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(Sprite::create("no-such-image.png"), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrameName("no-such-frame.png"), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrame(nullptr), nullptr);
    EXPECT_EQ(Sprite::createWithTexture(nullptr), nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no-such-image.png"), std::string::npos);
    EXPECT_NE(err.find("no-such-frame.png"), std::string::npos);

    eng::Texture* tex = blankTexture(16, 16);
    SpriteFrame* small = SpriteFrame::create(tex, Rect(0, 0, 2, 3));
    SpriteFrame* big = SpriteFrame::create(tex, Rect(2, 0, 6, 6), false, {}, eng::Size(9, 9));
    eng::SpriteFrameCache::getInstance()->addSpriteFrame(big, "big.png");
    Sprite* s = Sprite::createWithSpriteFrame(small);
    ASSERT_NE(s, nullptr);
    s->setSpriteFrame("big.png");
    EXPECT_EQ(s->getSpriteFrame(), big);
    EXPECT_EQ(s->getContentSize(), eng::Size(9, 9));
    testing::internal::CaptureStderr();
    s->setSpriteFrame("gone.png");  // an unknown name keeps what was shown
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(s->getSpriteFrame(), big);
}

// Draws a sprite at one pixel per design unit and reads back what landed on screen.
class SpriteOnScreen : public rt::CacheReset {
protected:
    std::vector<rt::Rgba> drawn(Sprite* s, int w, int h,
                                const AffineTransform& transform = AffineTransform::identity()) {
        rt::Canvas canvas(w, h);
        eng::View* view = new rt::TestView(float(w), float(h));
        view->setDesignResolutionSize(float(w), float(h), eng::ResolutionPolicy::ExactFit);
        eng::SdlRenderDevice device(canvas.renderer(), view);
        device.beginFrame({0, 0, 0, 255});
        Vertex v[4];
        s->computeQuad(transform, v);
        const int idx[6] = {0, 1, 2, 2, 1, 3};
        device.drawTriangles(s->getTexture(), eng::BlendMode::Alpha, v, 4, idx, 6);
        device.endFrame();
        std::vector<rt::Rgba> out;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) out.push_back(canvas.at(x, y));
        view->release();
        return out;
    }
};

TEST_F(SpriteOnScreen, RotatedFrameShowsThePictureUpright) {
    // An upright 3x2 picture with six distinct colours, row by row from the top.
    const rt::Rgba colours[6] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                                 {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};
    // Stored turned a quarter clockwise at (1,1) of a 4x5 sheet: it covers 2 x 3 pixels
    // there, upright (col c, row r) at stored (1 + (1 - r), 1 + c).
    std::vector<std::uint8_t> sheet = rt::makePixels(4, 5, [&](int x, int y) {
        int sx = x - 1, sy = y - 1;
        if (sx < 0 || sx > 1 || sy < 0 || sy > 2) return rt::Rgba{9, 9, 9, 255};
        int r = 1 - sx, c = sy;
        return colours[r * 3 + c];
    });
    eng::Texture* tex = eng::Texture::createWithRgba(4, 5, sheet);
    tex->setSmooth(false);
    Sprite* s = Sprite::createWithSpriteFrame(SpriteFrame::create(tex, Rect(1, 1, 3, 2), true));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getContentSize(), eng::Size(3, 2));
    // Every flip, and a mirroring parent, on both the rotated frame and an upright copy.
    std::vector<std::uint8_t> upright =
        rt::makePixels(3, 2, [&](int x, int y) { return colours[y * 3 + x]; });
    eng::Texture* plainTex = eng::Texture::createWithRgba(3, 2, upright);
    plainTex->setSmooth(false);
    Sprite* plain = Sprite::createWithTexture(plainTex);
    struct Case {
        bool flipX, flipY, mirrored;
    } cases[] = {{false, false, false}, {true, false, false}, {false, true, false},
                 {true, true, false},   {false, false, true}, {true, false, true}};
    for (Sprite* sprite : {s, plain}) {
        for (const Case& c : cases) {
            sprite->setFlippedX(c.flipX);
            sprite->setFlippedY(c.flipY);
            AffineTransform t =
                c.mirrored ? AffineTransform::translation(3, 0) * AffineTransform::scaling(-1, 1)
                           : AffineTransform::identity();
            std::vector<rt::Rgba> px = drawn(sprite, 3, 2, t);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x) {
                    int col = (c.flipX != c.mirrored) ? 2 - x : x;
                    int row = c.flipY ? 1 - y : y;
                    EXPECT_EQ(px[std::size_t(y * 3 + x)], colours[row * 3 + col])
                        << (sprite == s ? "rotated" : "upright") << " flipX " << c.flipX
                        << " flipY " << c.flipY << " mirrored " << c.mirrored << " at " << x << ","
                        << y;
                }
        }
    }
}

TEST_F(SpriteOnScreen, QuarterTurnedNodesShowThePictureTurnedClockwise) {
    // Spin-mode pieces turn in quarter turns; on the software renderer those quads take the
    // exact-copy path, which must turn the picture the same way the node turns.
    const rt::Rgba colours[6] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                                 {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};
    std::vector<std::uint8_t> upright =
        rt::makePixels(3, 2, [&](int x, int y) { return colours[y * 3 + x]; });
    eng::Texture* plainTex = eng::Texture::createWithRgba(3, 2, upright);
    plainTex->setSmooth(false);
    // The same picture stored turned in a sheet, as the packer leaves many frames.
    std::vector<std::uint8_t> sheet =
        rt::makePixels(2, 3, [&](int x, int y) { return colours[(1 - x) * 3 + y]; });
    eng::Texture* sheetTex = eng::Texture::createWithRgba(2, 3, sheet);
    sheetTex->setSmooth(false);
    Sprite* plain = Sprite::createWithTexture(plainTex);
    Sprite* turned =
        Sprite::createWithSpriteFrame(SpriteFrame::create(sheetTex, Rect(0, 0, 3, 2), true));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(turned, nullptr);
    for (Sprite* sprite : {plain, turned}) {
        for (int quarter : {1, 2, 3, -1}) {
            const bool sideways = quarter % 2 != 0;
            const int w = sideways ? 2 : 3, h = sideways ? 3 : 2;
            sprite->setRotation(90.0f * float(quarter));
            sprite->setPosition(float(w) / 2, float(h) / 2);
            std::vector<rt::Rgba> px = drawn(sprite, w, h, sprite->getNodeToParentTransform());
            const int turns = (quarter + 4) % 4;
            for (int r = 0; r < 2; ++r)
                for (int c = 0; c < 3; ++c) {
                    // Where picture pixel (c, r) lands after `turns` clockwise quarter turns.
                    int x = c, y = r;
                    for (int k = 0, pw = 3, ph = 2; k < turns; ++k) {
                        const int nx = ph - 1 - y, ny = x;
                        x = nx, y = ny;
                        std::swap(pw, ph);
                    }
                    EXPECT_EQ(px[std::size_t(y * w + x)], colours[r * 3 + c])
                        << (sprite == plain ? "upright" : "stored turned") << ", " << quarter
                        << " quarter turns, picture pixel " << c << "," << r;
                }
        }
    }
}

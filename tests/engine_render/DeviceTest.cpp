// The SDL device on a software renderer: pixel mapping, scissor, blending, texture uploads
// and their lifetime, draw-call counting and PNG screenshots.
#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "engine/asset/Texture.h"
#include "engine/render/sdl/SdlRenderDevice.h"

using eng::BlendMode;
using eng::Color4B;
using eng::Rect;
using eng::Vertex;

namespace {

// Two triangles over a design rectangle in one colour, texture coordinates over the whole image.
void quad(eng::SdlRenderDevice& device, eng::Texture* texture, BlendMode blend, const Rect& r,
          Color4B c) {
    // Vertices run bottom-left, bottom-right, top-left, top-right in design units, where y grows
    // upwards.
    Vertex v[4];
    float xs[4] = {r.getMinX(), r.getMaxX(), r.getMinX(), r.getMaxX()};
    float ys[4] = {r.getMinY(), r.getMinY(), r.getMaxY(), r.getMaxY()};
    // v is 1 along the bottom edge and 0 along the top, because texture rows run top-down while
    // design y runs up; this keeps the picture upright.
    float us[4] = {0, 1, 0, 1}, vs[4] = {1, 1, 0, 0};
    for (int i = 0; i < 4; ++i) v[i] = Vertex{xs[i], ys[i], c, us[i], vs[i]};
    // Both triangles share the diagonal between vertices 1 and 2, so four vertices cover the whole
    // rectangle.
    const int idx[6] = {0, 1, 2, 2, 1, 3};
    device.drawTriangles(texture, blend, v, 4, idx, 6);
}

}  // namespace

TEST(SdlDevice, ScissorInDesignUnitsBecomesWindowPixels) {
    rt::Canvas canvas(333, 777);
    ASSERT_TRUE(canvas.ok());
    rt::TestView view(333, 777);
    eng::SdlRenderDevice device(canvas.renderer(), &view);
    struct Case {
        Rect design;
        // Expected pixels have y measured from the top. At 333x777 the scales are 0.69375 and
        // 0.97125, so Rect(100, 700, 50, 80) spans x 69.4 to 104.1 and, once flipped, y 19.4 to
        // 97.1. Rounding outwards gives 69..105 and 19..98, hence 36 by 79.
        int x, y, w, h;
    } cases[] = {
        {Rect(0, 0, 480, 800), 0, 0, 333, 777},
        // Rounded outwards: fractional edges keep the partly covered pixel.
        {Rect(0, 0, 240, 400), 0, 388, 167, 389},
        {Rect(100, 700, 50, 80), 69, 19, 36, 79},
        // Clamped to the window.
        {Rect(-50, -50, 100, 100), 0, 728, 35, 49},
        {Rect(500, 0, 10, 10), 346, 767, 0, 10},  // wholly off to the right: no width
    };
    for (const Case& c : cases) {
        int x, y, w, h;
        device.designRectToPixels(c.design, x, y, w, h);
        // The design origin is printed on failure to tell which case broke.
        EXPECT_EQ(x, c.x) << c.design.origin.x << "," << c.design.origin.y;
        EXPECT_EQ(y, c.y) << c.design.origin.x << "," << c.design.origin.y;
        EXPECT_EQ(w, c.w) << c.design.origin.x << "," << c.design.origin.y;
        EXPECT_EQ(h, c.h) << c.design.origin.x << "," << c.design.origin.y;
    }
}

TEST(SdlDevice, DrawsInDesignUnitsAndClipsToTheScissor) {
    rt::Canvas canvas(120, 200);  // a quarter of the design size
    ASSERT_TRUE(canvas.ok());
    rt::TestView view(120, 200);
    eng::SdlRenderDevice device(canvas.renderer(), &view);
    device.beginFrame({0, 0, 255, 255});
    quad(device, nullptr, BlendMode::Alpha, Rect(0, 0, 240, 400), {255, 0, 0, 255});
    // At a quarter scale this clip covers pixels x 60..119 and y 0..99, although the green quad
    // drawn under it spans the whole design.
    Rect clip(240, 400, 240, 400);
    device.setScissor(&clip);
    quad(device, nullptr, BlendMode::Alpha, Rect(0, 0, 480, 800), {0, 255, 0, 255});
    device.setScissor(nullptr);
    device.endFrame();

    // The design's bottom-left quarter is red, its top-right quarter green, the rest clear.
    EXPECT_EQ(canvas.at(10, 190), (rt::Rgba{255, 0, 0, 255}));
    // This pixel and (60, 99) are the inner corners of the red and green areas, so an edge that is
    // off by one pixel shows up here.
    EXPECT_EQ(canvas.at(59, 100), (rt::Rgba{255, 0, 0, 255}));
    EXPECT_EQ(canvas.at(110, 10), (rt::Rgba{0, 255, 0, 255}));
    EXPECT_EQ(canvas.at(60, 99), (rt::Rgba{0, 255, 0, 255}));
    EXPECT_EQ(canvas.at(10, 10), (rt::Rgba{0, 0, 255, 255}));
    EXPECT_EQ(canvas.at(110, 190), (rt::Rgba{0, 0, 255, 255}));
    // The clipped quad still counts as a draw, since part of it is visible.
    EXPECT_EQ(device.drawCallsLastFrame(), 2);
}

TEST(SdlDevice, AScissorOfNoAreaHidesEverything) {
    rt::Canvas canvas(48, 80);
    rt::TestView view(48, 80);
    eng::SdlRenderDevice device(canvas.renderer(), &view);
    device.beginFrame({0, 0, 0, 255});
    // An empty rectangle is not the same as a null scissor: were it taken as "no clipping", the
    // white quad would fill the canvas.
    Rect empty(100, 100, 0, 0);
    device.setScissor(&empty);
    quad(device, nullptr, BlendMode::Alpha, Rect(0, 0, 480, 800), {255, 255, 255, 255});
    device.endFrame();
    EXPECT_EQ(canvas.at(24, 40), (rt::Rgba{0, 0, 0, 255}));
    EXPECT_EQ(device.drawCallsLastFrame(), 0);
}

TEST(SdlDevice, AlphaAndAdditiveBlending) {
    rt::Canvas canvas(48, 80);
    rt::TestView view(48, 80);
    eng::SdlRenderDevice device(canvas.renderer(), &view);
    device.beginFrame({0, 0, 0, 255});
    quad(device, nullptr, BlendMode::Alpha, Rect(0, 0, 480, 800), {0, 200, 0, 255});
    // Alpha 128 is about 0.502, so red becomes 200 * 0.502 = 100 and the green beneath keeps 200 *
    // 0.498 = 100. The tolerance of 3 below leaves room for the blender's rounding.
    quad(device, nullptr, BlendMode::Alpha, Rect(0, 0, 240, 800), {200, 0, 0, 128});
    // Additive blending leaves the green in place and adds red to it, giving (200, 200, 0).
    quad(device, nullptr, BlendMode::Additive, Rect(240, 0, 240, 800), {200, 0, 0, 255});
    device.endFrame();
    rt::Rgba half = canvas.at(10, 40), added = canvas.at(40, 40);
    EXPECT_TRUE(rt::near(half, {100, 100, 0, 255}, 3)) << half;
    EXPECT_TRUE(rt::near(added, {200, 200, 0, 255}, 1)) << added;
}

TEST(SdlDevice, TexturesUploadLazilyAndFollowPixelChanges) {
    rt::Canvas canvas(48, 80);
    rt::TestView view(48, 80);
    eng::SdlRenderDevice device(canvas.renderer(), &view);
    eng::RefPtr<eng::Texture> tex = eng::Texture::createWithRgba(
        2, 1, rt::makePixels(2, 1, [](int x, int) {
            return x == 0 ? rt::Rgba{255, 0, 0, 255} : rt::Rgba{0, 0, 255, 255};
        }));
    ASSERT_TRUE(tex);
    // Without smoothing each texel keeps its pure colour, so the two halves can be compared
    // exactly.
    tex->setSmooth(false);
    device.beginFrame({0, 0, 0, 255});
    // A white vertex colour leaves the texels unchanged.
    quad(device, tex.get(), BlendMode::Alpha, Rect(0, 0, 480, 800), {255, 255, 255, 255});
    device.endFrame();
    EXPECT_EQ(canvas.at(5, 40), (rt::Rgba{255, 0, 0, 255}));
    EXPECT_EQ(canvas.at(40, 40), (rt::Rgba{0, 0, 255, 255}));

    // New pixels (even a new size) reach the screen on the next draw.
    ASSERT_TRUE(tex->updatePixels(1, 1, rt::makePixels(1, 1, [](int, int) {
                                      // The image shrinks from 2x1 to 1x1, so the copy uploaded
                                      // for the first frame no longer fits in size or content.
                                      return rt::Rgba{0, 255, 0, 255};
                                  })));
    device.beginFrame({0, 0, 0, 255});
    // Vertex colour tints the texture.
    quad(device, tex.get(), BlendMode::Alpha, Rect(0, 0, 480, 800), {255, 128, 255, 255});
    device.endFrame();
    // Green 255 times the vertex's 128/255 gives 128.
    EXPECT_TRUE(rt::near(canvas.at(40, 40), {0, 128, 0, 255}, 1)) << canvas.at(40, 40);
}

TEST(SdlDevice, TextureAndDeviceMayGoInEitherOrder) {
    rt::Canvas canvas(16, 16);
    rt::TestView view(16, 16);
    auto pixels = rt::makePixels(1, 1, [](int, int) { return rt::Rgba{1, 2, 3, 255}; });
    {
        // The texture goes first: the device must forget its copy (ASan sees a stale one).
        eng::SdlRenderDevice device(canvas.renderer(), &view);
        {
            eng::RefPtr<eng::Texture> tex = eng::Texture::createWithRgba(1, 1, pixels);
            // Draining drops the pool's reference, leaving the RefPtr as sole owner; otherwise the
            // texture would outlive the inner scope and the case would not be tested.
            eng::AutoreleasePool::instance().drain();
            // Asking for the SDL texture makes the device create its copy without drawing a frame.
            EXPECT_NE(device.textureFor(tex.get()), nullptr);
        }
        // A whole frame runs after the texture has died, giving the device a chance to touch
        // anything it still holds for it.
        device.beginFrame({0, 0, 0, 255});
        device.endFrame();
    }
    // The device goes first: the texture must not call back into it later.
    eng::RefPtr<eng::Texture> tex = eng::Texture::createWithRgba(1, 1, pixels);
    eng::AutoreleasePool::instance().drain();
    {
        eng::SdlRenderDevice device(canvas.renderer(), &view);
        EXPECT_NE(device.textureFor(tex.get()), nullptr);
    }
    // Only the RefPtr's own reference remains, so the destroyed device left none behind.
    EXPECT_EQ(tex->referenceCount(), 1);
}

TEST(SdlDevice, BadDrawInputIsRefusedWithoutDrawing) {
    rt::Canvas canvas(16, 16);
    rt::TestView view(16, 16);
    eng::SdlRenderDevice device(canvas.renderer(), &view);
    device.beginFrame({0, 0, 0, 255});
    Vertex v[3];
    // Index 7 lies past the three vertices.
    const int outOfRange[3] = {0, 1, 7};
    // Two indices cannot form a triangle.
    const int partial[2] = {0, 1};
    device.drawTriangles(nullptr, BlendMode::Alpha, v, 3, outOfRange, 3);
    device.drawTriangles(nullptr, BlendMode::Alpha, v, 3, partial, 2);
    // The last two calls pass no indices: first a null vertex array with a count of 3, then two
    // vertices, too few for a triangle.
    device.drawTriangles(nullptr, BlendMode::Alpha, nullptr, 3, nullptr, 0);
    device.drawTriangles(nullptr, BlendMode::Alpha, v, 2, nullptr, 0);
    device.endFrame();
    EXPECT_EQ(device.drawCallsLastFrame(), 0);
}

TEST(SdlDevice, ScreenshotIsAnOpaquePngOfTheFrame) {
    rt::TempDir dir;
    rt::Canvas canvas(24, 40);
    rt::TestView view(24, 40);
    eng::SdlRenderDevice device(canvas.renderer(), &view);
    // The clear alpha is 0 on purpose, so the opaque pixel expected in the file shows that saving
    // overrides it.
    device.beginFrame({10, 20, 30, 0});
    quad(device, nullptr, BlendMode::Alpha, Rect(0, 400, 480, 400), {250, 240, 230, 255});
    std::string path = dir.file("shot.png");
    // The request is made before endFrame, and its result is read only afterwards.
    device.requestScreenshot(path);
    device.endFrame();
    ASSERT_TRUE(device.lastScreenshotOk());

    eng::Image image;
    ASSERT_TRUE(image.initWithImageFile(path));
    ASSERT_EQ(image.width, 24);
    ASSERT_EQ(image.height, 40);
    auto px = [&](int x, int y) {
        // Rows are 24 pixels of 4 bytes, top row first; the size assertions above must hold for
        // this indexing to stay in bounds.
        const std::uint8_t* p = &image.rgba[(std::size_t(y) * 24 + x) * 4];
        return rt::Rgba{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(px(3, 5), (rt::Rgba{250, 240, 230, 255}));  // top half (design y >= 400)
    EXPECT_EQ(px(3, 35), (rt::Rgba{10, 20, 30, 255}));    // clear colour, made opaque
    // Nothing is left beside the target.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) ++files, (void)e;
    EXPECT_EQ(files, 1);
    // A missing parent folder makes the save report failure.
    EXPECT_FALSE(device.saveScreenshotPng(dir.file("no/such/folder/shot.png")));
}

// Redrawing only what changed: the draw list names the part of the picture where it differs
// from the last one sent, and a device that keeps its picture (an accelerated renderer on
// an offscreen window) redraws just that part into exactly the pixels a whole frame gives.
#include <SDL.h>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "engine/asset/Texture.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Renderer.h"
#include "engine/render/sdl/SdlRenderDevice.h"

using eng::BlendMode;
using eng::Color4B;
using eng::Rect;
using eng::Renderer;
using eng::Texture;
using eng::Vertex;

namespace {

// Takes frames and draws nothing: the list's bookkeeping is what is tested.
class NullDevice : public eng::RenderDevice {
public:
    // Renderer::endFrame needs a device to send to, and sending is what makes a list the one that
    // the next is compared with. These empty calls allow that without a window or a surface.
    void beginFrame(const Color4B&) override {}
    void setScissor(const Rect*) override {}
    void drawTriangles(Texture*, BlendMode, const Vertex*, int, const int*, int) override {}
    void endFrame() override {}
};

// An axis-aligned quad, or one turned by `degrees` about its centre.
void quad(Renderer& renderer, Texture* texture, const Rect& r, Color4B c, float degrees = 0,
          BlendMode blend = BlendMode::Alpha) {
    // Corners are worked out from the centre, so that turning the quad leaves the centre in place.
    const float cx = r.getMidX(), cy = r.getMidY();
    const float hw = r.size.width / 2, hh = r.size.height / 2;
    const float rad = degrees * 3.14159265f / 180.0f;
    const float cs = std::cos(rad), sn = std::sin(rad);
    // The corners run bottom-left, bottom-right, top-left, top-right, with y pointing up.
    const float xs[4] = {-hw, hw, -hw, hw}, ys[4] = {-hh, -hh, hh, hh};
    // v is 1 along the bottom edge and 0 along the top, since texture rows count downwards while y
    // counts upwards.
    const float us[4] = {0, 1, 0, 1}, vs[4] = {1, 1, 0, 0};
    Vertex v[4];
    // A plain rotation, anticlockwise for positive degrees. For a 20x20 quad at 45 degrees the
    // corner (-10,-10) goes to (0,-14.14) from the centre; at 0 degrees the cosine is 1 and the
    // sine 0, so the corners are those of the rectangle.
    for (int i = 0; i < 4; ++i)
        v[i] = Vertex{cx + xs[i] * cs - ys[i] * sn, cy + xs[i] * sn + ys[i] * cs, c, us[i], vs[i]};
    renderer.addQuad(texture, blend, v);
}

// An 8x8 board in which pixel (0,0) takes b, because x + y is even there, and its neighbours take
// a.
Texture* checker(rt::Rgba a, rt::Rgba b) {
    return Texture::createWithRgba(
        8, 8, rt::makePixels(8, 8, [=](int x, int y) { return ((x + y) % 2) ? a : b; }));
}

// Adds nothing to its base; it gives these tests a suite name of their own.
class ChangedArea : public rt::CacheReset {};

// Each case sends the base list, builds a second one and asks where the two differ. The answer is
// one rectangle covering the changed quads, both as they were drawn before and as they are now.
TEST_F(ChangedArea, NamesWhereTheNewListDrawsDifferently) {
    Texture* a = checker({255, 0, 0, 255}, {0, 0, 255, 255});
    Texture* b = checker({0, 255, 0, 255}, {255, 255, 0, 255});
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The list last sent: two quads of one texture (one batch), one of another, a plain one.
    auto base = [&](Renderer& r) {
        // The four quads lie far apart, so an expected rectangle shows plainly which of them was
        // counted.
        quad(r, a, Rect(0, 0, 10, 10), {255, 255, 255, 255});
        quad(r, a, Rect(100, 100, 20, 20), {255, 255, 255, 255});
        quad(r, b, Rect(200, 200, 30, 30), {255, 255, 255, 255});
        quad(r, nullptr, Rect(300, 300, 40, 40), {9, 9, 9, 255});
    };
    // known is the result expected from changedArea itself: false means that no part can be named
    // and the whole frame must be drawn, and area is then not looked at. True with an empty area
    // means there is nothing to redraw.
    struct Case {
        const char* what;
        std::function<void(Renderer&)> build;
        bool known;
        Rect area;  // expected; empty: nothing visible changed
    } cases[] = {
        {"the same list", base, true, Rect()},
        {"a quad moved: where it was and where it is",
         [&](Renderer& r) {
             quad(r, a, Rect(0, 0, 10, 10), {255, 255, 255, 255});
             // It covered x 100 to 120 and now covers 110 to 130, so the area runs from 100 to
             // 130, 30 wide, with the height unchanged at 20.
             quad(r, a, Rect(110, 100, 20, 20), {255, 255, 255, 255});
             quad(r, b, Rect(200, 200, 30, 30), {255, 255, 255, 255});
             quad(r, nullptr, Rect(300, 300, 40, 40), {9, 9, 9, 255});
         },
         true, Rect(100, 100, 30, 20)},
        {"the first of a batch gone: the next keeps its place though its indices move",
         [&](Renderer& r) {
             // This quad was second in its batch and is now first, so its vertices sit four places
             // earlier. Only the missing quad's 10x10 may count, so the comparison has to look at
             // the corners drawn and not at their numbers.
             quad(r, a, Rect(100, 100, 20, 20), {255, 255, 255, 255});
             quad(r, b, Rect(200, 200, 30, 30), {255, 255, 255, 255});
             quad(r, nullptr, Rect(300, 300, 40, 40), {9, 9, 9, 255});
         },
         true, Rect(0, 0, 10, 10)},
        {"a quad added between",
         [&](Renderer& r) {
             quad(r, a, Rect(0, 0, 10, 10), {255, 255, 255, 255});
             quad(r, a, Rect(100, 100, 20, 20), {255, 255, 255, 255});
             // The quads before it and after it still match the old list, which leaves only the
             // new 5x5 one.
             quad(r, nullptr, Rect(50, 60, 5, 5), {1, 2, 3, 255});
             quad(r, b, Rect(200, 200, 30, 30), {255, 255, 255, 255});
             quad(r, nullptr, Rect(300, 300, 40, 40), {9, 9, 9, 255});
         },
         true, Rect(50, 60, 5, 5)},
        {"two far apart changed in place: both in one rectangle",
         [&](Renderer& r) {
             // Only the colour changes here, and further down only the alpha of the last quad. The
             // one rectangle around 0 to 10 and 300 to 340 is 340 a side and takes in the
             // unchanged quads between them.
             quad(r, a, Rect(0, 0, 10, 10), {255, 0, 0, 255});
             quad(r, a, Rect(100, 100, 20, 20), {255, 255, 255, 255});
             quad(r, b, Rect(200, 200, 30, 30), {255, 255, 255, 255});
             quad(r, nullptr, Rect(300, 300, 40, 40), {9, 9, 9, 128});
         },
         true, Rect(0, 0, 340, 340)},
        {"another blend mode",
         [&](Renderer& r) {
             quad(r, a, Rect(0, 0, 10, 10), {255, 255, 255, 255});
             quad(r, a, Rect(100, 100, 20, 20), {255, 255, 255, 255});
             // The corners, colour and texture are the same as before; the blend mode alone must
             // count as a change.
             quad(r, b, Rect(200, 200, 30, 30), {255, 255, 255, 255}, 0, BlendMode::Additive);
             quad(r, nullptr, Rect(300, 300, 40, 40), {9, 9, 9, 255});
         },
         true, Rect(200, 200, 30, 30)},
        {"a turned quad covers its corners' box",
         [&](Renderer& r) {
             quad(r, a, Rect(0, 0, 10, 10), {255, 255, 255, 255});
             // The centre is (110,110) and half the diagonal is 10 * 1.41421 = 14.1421, so the box
             // starts at 95.8579 and is 28.2843 wide. It also contains the old upright place, so
             // the union with it is no larger.
             quad(r, a, Rect(100, 100, 20, 20), {255, 255, 255, 255}, 45);
             quad(r, b, Rect(200, 200, 30, 30), {255, 255, 255, 255});
             quad(r, nullptr, Rect(300, 300, 40, 40), {9, 9, 9, 255});
         },
         true, Rect(95.857864f, 95.857864f, 28.284271f, 28.284271f)},
        {"a change under a scissor counts only inside it",
         [&](Renderer& r) {
             quad(r, a, Rect(0, 0, 10, 10), {255, 255, 255, 255});
             // The quad's vertices do not change, only its clip. The new list shows x 100 to 110
             // of it, but the old one showed all of 100 to 120, so the old extent decides the
             // result.
             r.pushScissor(Rect(0, 0, 110, 800));
             quad(r, a, Rect(100, 100, 20, 20), {255, 255, 255, 255});
             r.popScissor();
             quad(r, b, Rect(200, 200, 30, 30), {255, 255, 255, 255});
             quad(r, nullptr, Rect(300, 300, 40, 40), {9, 9, 9, 255});
         },
         true, Rect(100, 100, 20, 20)},
        {"another clear colour: all of it",
         [&](Renderer& r) {
             // A second beginFrame starts the list again, with a clear colour other than the one
             // sent. The same quads follow, yet every pixel of the background differs.
             r.beginFrame({1, 1, 1, 255});
             base(r);
         },
         false, Rect()},
    };
    for (const Case& c : cases) {
        // A new renderer for each case, so the list sent last is the base list and not what an
        // earlier case left.
        Renderer renderer;
        NullDevice device;
        // Tracking is switched on before the first frame, because it is that frame's list the
        // second will be compared with.
        renderer.setTrackChanges(true);
        renderer.beginFrame({0, 0, 0, 255});
        base(renderer);
        Rect area;
        EXPECT_FALSE(renderer.changedArea(area)) << "nothing was sent yet";
        renderer.endFrame(device);

        renderer.beginFrame({0, 0, 0, 255});
        c.build(renderer);
        // changedArea is asked after the list is built and before it is sent; sending it would
        // make it the new base for comparison.
        EXPECT_EQ(renderer.changedArea(area), c.known) << c.what;
        if (!c.known) continue;
        // A small tolerance absorbs the rounding of the sine and cosine in the turned quad.
        EXPECT_NEAR(area.origin.x, c.area.origin.x, 1e-3) << c.what;
        EXPECT_NEAR(area.origin.y, c.area.origin.y, 1e-3) << c.what;
        EXPECT_NEAR(area.size.width, c.area.size.width, 1e-3) << c.what;
        EXPECT_NEAR(area.size.height, c.area.size.height, 1e-3) << c.what;
    }
}

TEST_F(ChangedArea, NewPixelsInATextureDamageWhereItIsDrawn) {
    Texture* a = checker({255, 0, 0, 255}, {0, 0, 255, 255});
    ASSERT_NE(a, nullptr);
    Renderer renderer;
    NullDevice device;
    renderer.setTrackChanges(true);
    // Builds the same two quads each time, so any difference reported later must come from the
    // texture and not from the list.
    auto build = [&] {
        renderer.beginFrame({0, 0, 0, 255});
        quad(renderer, nullptr, Rect(0, 0, 480, 800), {20, 20, 20, 255});
        quad(renderer, a, Rect(40, 50, 60, 70), {255, 255, 255, 255});
    };
    build();
    renderer.endFrame(device);
    build();
    Rect area;
    ASSERT_TRUE(renderer.changedArea(area));
    // The call succeeds with an empty area: the lists match and nothing needs drawing again.
    EXPECT_EQ(area.size.width, 0);
    // The texture changes after the list was built. Its address, its size and the quads all stay
    // the same, so comparing vertices and pointers alone would miss it.
    ASSERT_TRUE(a->updatePixels(8, 8, rt::makePixels(8, 8, [](int, int) {
                                    return rt::Rgba{1, 2, 3, 255};
                                })));
    ASSERT_TRUE(renderer.changedArea(area));
    // Only the textured quad is named, although the plain one behind it covers the whole 480x800.
    EXPECT_EQ(area, Rect(40, 50, 60, 70));
}

// A device that keeps its picture: an accelerated renderer on an offscreen window (Mesa's
// software GL through EGL), or SDL's software renderer on a surface.
class KeptPicture : public rt::CacheReset {
protected:
    void SetUp() override {
        rt::CacheReset::SetUp();
#if defined(__SANITIZE_ADDRESS__)
        // Mesa's GL driver keeps some allocations until the process ends and is unloaded
        // before the leak check runs, so its stacks cannot be told apart from ours; what
        // this thread allocates here is left out of the check (memory errors still fail).
        __lsan_disable();
#endif
        // Creating a window needs the video subsystem. A fatal failure in SetUp makes GoogleTest
        // skip the test body but still run TearDown.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    void TearDown() override {
        // The window and renderers have to go while the video subsystem is still up, so this comes
        // before SDL_QuitSubSystem.
        close();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
#if defined(__SANITIZE_ADDRESS__)
        // Pairs with the disable in SetUp; without it, later tests on this thread would go without
        // leak checking too.
        __lsan_enable();
#endif
        rt::CacheReset::TearDown();
    }
    // Returns false when a renderer cannot be made or the device cannot keep its picture. Whatever
    // was created by then stays in the members, and close() clears it away.
    bool open(int w, int h, eng::View* view, bool software = false) {
        if (software) {
            canvas_ = std::make_unique<rt::Canvas>(w, h);
            if (!canvas_->ok()) return false;
            device_ = std::make_unique<eng::SdlRenderDevice>(canvas_->renderer(), view);
        } else {
            window_ = SDL_CreateWindow("kept", 0, 0, w, h, SDL_WINDOW_HIDDEN);
            // The index -1 lets SDL take the first driver that meets the flags, and the
            // accelerated flag rules out its software renderer.
            if (window_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
            if (!renderer_) return false;
            device_ = std::make_unique<eng::SdlRenderDevice>(renderer_, view);
        }
        // setKeepPicture is a request, and keepsPicture tells whether the device can meet it.
        device_->setKeepPicture(true);
        return device_->keepsPicture();
    }
    // The order matters: the device uses the renderer, and the renderer belongs to the window. The
    // raw pointers are set to null so that a second call does nothing, as happens when TearDown
    // follows a test that has already closed.
    void close() {
        device_.reset();
        canvas_.reset();
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        renderer_ = nullptr;
        window_ = nullptr;
    }
    std::vector<std::uint8_t> pixels() {
        std::vector<std::uint8_t> rgba;
        int w = 0, h = 0;
        // EXPECT and not ASSERT, because GoogleTest's fatal checks can only be used in functions
        // that return void.
        EXPECT_TRUE(device_->readPixels(rgba, w, h));
        return rgba;
    }

    // The window and its renderer are set only on the accelerated route. On the software route
    // they stay null and the renderer belongs to canvas_.
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<rt::Canvas> canvas_;
    std::unique_ptr<eng::SdlRenderDevice> device_;
};

// Draws a changed frame as a part over the kept picture, reads it back, then draws the same list
// whole and compares the two byte for byte.
TEST_F(KeptPicture, ARedrawnPartGivesThePixelsOfAWholeFrame) {
    struct Case {
        bool software;
        // The sizes choose the scale of the 480x800 scene. 333x555 shrinks it by 0.69375 both
        // ways, so edges fall between pixels; 700x800 leaves 220 pixels of width over for the
        // letterboxed view.
        int w, h;
        bool letterboxed;
        // Whether only a part is drawn again. The software blitter cannot cut a stretched
        // copy at the part's edge exactly, so there a backdrop that is not copied pixel for
        // pixel makes the frame whole.
        bool part;
    } cases[] = {
        {false, 480, 800, false, true}, {false, 333, 555, false, true},
        {false, 700, 800, true, true},  {true, 480, 800, false, true},
        {true, 333, 555, false, false},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.software ? "software " : "accelerated ") +
                                 std::to_string(c.w) + "x" + std::to_string(c.h);
        // The device is built on this local view, so close() at the end of the round drops the
        // device before the view goes.
        rt::TestView view(float(c.w), float(c.h));
        view.setLetterboxed(c.letterboxed);
        ASSERT_TRUE(open(c.w, c.h, &view, c.software))
            << what << ": no renderer that keeps its picture: " << SDL_GetError();
        // Neighbouring pixels differ in the blue channel, so a copy that lands one pixel off shows
        // in the comparison.
        Texture* backdrop =
            Texture::createWithRgba(480, 800, rt::makePixels(480, 800, [](int x, int y) {
                                        return rt::Rgba{std::uint8_t(x / 2), std::uint8_t(y / 4),
                                                        std::uint8_t((x ^ y) & 255), 255};
                                    }));
        // One of the two colours is partly transparent, so art drawn again over old pixels that
        // were not repainted first would come out different.
        Texture* art = checker({250, 40, 40, 255}, {40, 40, 250, 200});
        Texture* glow = checker({90, 90, 0, 255}, {0, 60, 90, 255});
        ASSERT_NE(backdrop, nullptr);
        ASSERT_NE(art, nullptr);
        ASSERT_NE(glow, nullptr);
        // Smooth scaling mixes neighbouring texels, which makes the edge of the redrawn part the
        // hard place to match.
        art->setSmooth(true);
        // A backdrop, a scaled smooth picture that moves by a fraction of a pixel, a turned
        // one that changes colour, an additive glow that blinks out, and a clipped list.
        auto scene = [&](Renderer& r, int frame) {
            r.beginFrame({30, 30, 30, 255});
            quad(r, nullptr, Rect(0, 0, 480, 800), {60, 80, 60, 255});
            quad(r, backdrop, Rect(0, 0, 480, 800), {255, 255, 255, 90});
            // The left edge goes from 100.25 to 103.75 to 107.25, so the blend along its sides
            // changes with each frame.
            quad(r, art, Rect(100.25f + 3.5f * float(frame), 600, 77, 43), {255, 255, 255, 255});
            // The blue tint drops to 80 in frame 1 alone, so this quad changes on the way into
            // frame 1 and again on the way into frame 2.
            quad(r, art, Rect(200, 300, 64, 64),
                 {255, 255, std::uint8_t(frame == 1 ? 80 : 255), 255}, 30);
            if (frame == 0)
                quad(r, glow, Rect(50, 100, 90, 90), {255, 255, 255, 255}, 0, BlendMode::Additive);
            // The quad inside starts at x 280, 287 and 294, always left of the clip's edge at 300,
            // and overlaps the clip above and below. Only its right edge, at 340, 347 and 354, is
            // seen to move.
            r.pushScissor(Rect(300, 400, 100, 50));
            quad(r, art, Rect(280 + float(frame) * 7, 380, 60, 90), {255, 255, 255, 255});
            r.popScissor();
        };
        Renderer renderer;
        renderer.setTrackChanges(true);
        scene(renderer, 0);
        // The first frame is drawn whole and gives the device the picture that later parts are
        // drawn into.
        renderer.endFrame(*device_);
        // Frame 1 loses a quad (everything between the equal ends is redrawn); frame 2 only
        // changes quads in place (just those are).
        for (int frame = 1; frame <= 2; ++frame) {
            scene(renderer, frame);
            Rect area;
            ASSERT_TRUE(renderer.changedArea(area));
            ASSERT_GT(area.size.width, 0);
            // With an area given, the device redraws only that part and leaves the rest of the
            // kept picture standing.
            renderer.endFrame(*device_, &area);
            int x, y, w, h;
            device_->lastRedrawnPixels(x, y, w, h);
            // In frame 1 the area reaches from the lost glow at (50,100) to about (347,643), some
            // 297 by 543 units, or 42 percent of the scene. The limit of three quarters leaves
            // room for extra pixels at the edges.
            if (c.part)
                EXPECT_LT(w * h, c.w * c.h * 3 / 4) << what << ": only a part was drawn again";
            else
                EXPECT_EQ(w * h, c.w * c.h) << what << ": drawn whole";
            // Read back now, since the whole frame drawn next replaces this picture.
            std::vector<std::uint8_t> part = pixels();

            scene(renderer, frame);
            // Sending the list again also leaves it as the last one sent, so the next round still
            // compares its frame with this one.
            renderer.endFrame(*device_);  // the same list, drawn whole
            std::vector<std::uint8_t> whole = pixels();
            // The loop below indexes both buffers by one length, so unequal sizes must stop the
            // test here.
            ASSERT_EQ(part.size(), whole.size());
            std::size_t differing = 0;
            // Each unequal byte adds 1, so a failure reports how many bytes differ; not even a
            // difference of one level is let through.
            for (std::size_t i = 0; i < part.size(); ++i) differing += part[i] != whole[i];
            EXPECT_EQ(differing, 0u) << what << ", frame " << frame;
        }
        close();
    }
}

TEST_F(KeptPicture, AResizedOutputOrAForgottenPictureIsDrawnWhole) {
    rt::TestView view(240, 400);
    ASSERT_TRUE(open(240, 400, &view)) << SDL_GetError();
    Renderer renderer;
    renderer.setTrackChanges(true);
    auto frame = [&](float x) {
        renderer.beginFrame({0, 0, 0, 255});
        quad(renderer, nullptr, Rect(x, 10, 20, 20), {255, 0, 0, 255});
    };
    // Any rectangle inside the view would do; what is tested is whether the device agrees to draw
    // a part at all.
    Rect area(0, 0, 20, 20);
    EXPECT_FALSE(device_->beginFrameIn({0, 0, 0, 255}, area)) << "no picture kept yet";
    frame(10);
    renderer.endFrame(*device_);
    EXPECT_TRUE(device_->beginFrameIn({0, 0, 0, 255}, area));
    // A true result means that a frame was begun, so it has to be ended; the refused calls are not
    // followed by an endFrame.
    device_->endFrame();
    device_->forgetPicture();
    EXPECT_FALSE(device_->beginFrameIn({0, 0, 0, 255}, area));
    // Another whole frame gives the device a picture again, so the refusal at the end can only be
    // due to the new size.
    frame(10);
    renderer.endFrame(*device_);
    SDL_SetWindowSize(window_, 300, 400);
    int w = 0, h = 0;
    device_->outputSize(w, h);
    // Makes sure that the output really took the new width; otherwise the last check would say
    // nothing about resizing.
    ASSERT_EQ(w, 300);
    // The kept picture is 240 wide and the output now 300, so there is no matching picture to draw
    // a part into.
    EXPECT_FALSE(device_->beginFrameIn({0, 0, 0, 255}, area));
}

}  // namespace

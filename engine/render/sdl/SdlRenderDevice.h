// The render device over an SDL_Renderer: the desktop window's accelerated renderer or the
// software renderer of an offscreen surface. The platform makes the SDL renderer and wraps it
// here; the draw list is submitted to it each frame.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/asset/Texture.h"
#include "engine/render/RenderDevice.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace eng {

class View;

class SdlRenderDevice : public RenderDevice, private TextureBinding {
public:
    // Does not own the SDL renderer (it must outlive the device). The view gives the design
    // resolution and the scale; without one, design units are pixels.
    explicit SdlRenderDevice(SDL_Renderer* renderer, View* view);
    ~SdlRenderDevice() override;
    SdlRenderDevice(const SdlRenderDevice&) = delete;
    SdlRenderDevice& operator=(const SdlRenderDevice&) = delete;

    void setView(View* view) { view_ = view; }
    View* getView() const { return view_; }

    // A window's back buffer is undefined after each present, so redrawing only what changed
    // needs a picture that stays: with this on, an accelerated renderer draws each frame into
    // a texture of the output's size and presents a copy of it; the software renderer's
    // surface keeps its pixels by itself. A frame begun with beginFrameIn then redraws only
    // a part of it.
    void setKeepPicture(bool on);
    bool keepsPicture() const { return keep_; }
    // The kept picture is gone (the renderer lost its targets): the next frame is whole.
    void forgetPicture() { pictureValid_ = false; }

    void beginFrame(const Color4B& clearColor) override;
    bool beginFrameIn(const Color4B& clearColor, const Rect& designArea) override;
    bool partialFrameSpoilt() const override { return spoilt_; }
    void setScissor(const Rect* designRect) override;
    void drawTriangles(Texture* texture, BlendMode blend, const Vertex* vertices, int vertexCount,
                       const int* indices, int indexCount) override;
    // Presents the frame (SDL_RenderPresent).
    void endFrame() override;

    // The frame drawn so far as a PNG (opaque), written beside the target and renamed over
    // it. A window's back buffer is undefined after presenting, so for windows prefer
    // requestScreenshot.
    bool saveScreenshotPng(const std::string& path);
    // Saves the next frame just before it is presented; the result is in lastScreenshotOk().
    void requestScreenshot(const std::string& path) { pendingShot_ = path; }
    bool lastScreenshotOk() const { return lastShotOk_; }
    // The frame drawn so far as straight RGBA, rows top to bottom.
    bool readPixels(std::vector<std::uint8_t>& rgba, int& width, int& height);

    // Draw calls issued during the last completed frame (or the current one until it ends).
    int drawCallsLastFrame() const { return lastFrameDrawCalls_; }

    // The output pixels the last frame begun with beginFrameIn redrew (x, y, w, h); the
    // whole output after a whole frame.
    void lastRedrawnPixels(int& x, int& y, int& w, int& h) const;

    // Output size in pixels and pixels per design unit on each axis.
    void outputSize(int& width, int& height) const;
    void pixelScale(float& sx, float& sy) const;
    // Where the design area is drawn in output pixels (all of it unless the view is
    // letterboxed); true when bars are left around it.
    bool viewport(float& x, float& y, float& w, float& h) const;
    // Design rectangle to an output-pixel rectangle (rounded outwards to whole pixels).
    void designRectToPixels(const Rect& design, int& x, int& y, int& w, int& h) const;

    // The device copy of a texture, created or refreshed as needed; null on failure.
    SDL_Texture* textureFor(Texture* texture);

private:
    void textureDestroyed(Texture* texture) override;
    // SDL's software renderer samples textured triangles up to a texel off and loses the
    // additive mode of plain quads; axis-aligned quads go through its exact blitter instead.
    bool drawQuadExactly(SDL_Texture* texture, int textureW, int textureH, const Vertex* v);

    struct Uploaded {
        SDL_Texture* sdl = nullptr;
        std::uint64_t generation = 0;
        int width = 0, height = 0;
    };

    // Makes (or remakes at a new output size) the kept picture; false when the renderer
    // cannot draw into a texture.
    bool preparePicture();
    // Where the design area lies between bars this frame (barred_, area_).
    void barsAndArea();

    SDL_Renderer* renderer_;
    View* view_;
    bool software_ = false;
    // The output keeps its pixels after a present (the software renderer's surface, a
    // page's canvas that preserves its drawing buffer): the kept picture is the output.
    bool keepsOwnPixels_ = false;
    bool keep_ = false;
    SDL_Texture* picture_ = nullptr;
    int pictureW_ = 0, pictureH_ = 0;
    bool pictureValid_ = false;  // holds a whole frame
    bool intoPicture_ = false;   // the frame being drawn goes into it
    // While a frame redraws a part only: that part in output pixels, which every clip keeps
    // within.
    bool partial_ = false;
    int redrawn_[4] = {0, 0, 0, 0};
    // The clip a whole frame would have at this point (x, y, w, h), by which the software
    // path chooses between its blitter and triangles in a partial frame too.
    bool wholeClipping_ = false;
    int wholeClip_[4] = {0, 0, 0, 0};
    // The part being redrawn met a quad the software blitter cannot cut at its edge
    // exactly; the frame is drawn whole instead.
    bool spoilt_ = false;
    // The clip in output pixels while one is set (x, y, w, h).
    bool clipping_ = false;
    int clip_[4] = {0, 0, 0, 0};
    // This frame's design area in output pixels, when bars are left around it.
    bool barred_ = false;
    int area_[4] = {0, 0, 0, 0};
    std::vector<int> pending_;
    std::unordered_map<Texture*, Uploaded> textures_;
    std::vector<float> xy_;
    std::vector<std::uint8_t> colors_;
    std::vector<float> uv_;
    int drawCalls_ = 0;
    int lastFrameDrawCalls_ = 0;
    // A scissor of no area hides everything (SDL would read an empty clip as "no clip").
    bool clippedAway_ = false;
    std::string pendingShot_;
    bool lastShotOk_ = false;
};

}  // namespace eng

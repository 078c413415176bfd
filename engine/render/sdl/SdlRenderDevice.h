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

    void beginFrame(const Color4B& clearColor) override;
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

    SDL_Renderer* renderer_;
    View* view_;
    bool software_ = false;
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

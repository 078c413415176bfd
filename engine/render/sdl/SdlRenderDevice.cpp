#include "engine/render/sdl/SdlRenderDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/asset/Image.h"
#include "engine/render/View.h"

namespace eng {

SdlRenderDevice::SdlRenderDevice(SDL_Renderer* renderer, View* view)
    : renderer_(renderer), view_(view) {}

SdlRenderDevice::~SdlRenderDevice() {
    for (auto& [texture, up] : textures_) {
        texture->detachBinding(this);
        if (up.sdl) SDL_DestroyTexture(up.sdl);
    }
}

void SdlRenderDevice::textureDestroyed(Texture* texture) {
    auto it = textures_.find(texture);
    if (it == textures_.end()) return;
    if (it->second.sdl) SDL_DestroyTexture(it->second.sdl);
    textures_.erase(it);
}

void SdlRenderDevice::outputSize(int& width, int& height) const {
    width = height = 0;
    if (!renderer_ || SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) width = height = 0;
}

void SdlRenderDevice::pixelScale(float& sx, float& sy) const {
    int w = 0, h = 0;
    outputSize(w, h);
    Size design = view_ ? view_->getDesignResolutionSize() : Size(float(w), float(h));
    // Exact fit: each axis stretched on its own. The output size rather than the view's frame
    // size is used so a high-density window still fills edge to edge.
    sx = design.width > 0 ? float(w) / design.width : 1.0f;
    sy = design.height > 0 ? float(h) / design.height : 1.0f;
}

void SdlRenderDevice::designRectToPixels(const Rect& design, int& x, int& y, int& w, int& h) const {
    int outW = 0, outH = 0;
    outputSize(outW, outH);
    float sx, sy;
    pixelScale(sx, sy);
    float left = design.getMinX() * sx;
    float right = design.getMaxX() * sx;
    float top = float(outH) - design.getMaxY() * sy;
    float bottom = float(outH) - design.getMinY() * sy;
    // Outwards, so a clip that covers an edge cell at a fractional scale does not shave it.
    int x0 = int(std::floor(left + 1e-3f)), x1 = int(std::ceil(right - 1e-3f));
    int y0 = int(std::floor(top + 1e-3f)), y1 = int(std::ceil(bottom - 1e-3f));
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, outW);
    y1 = std::min(y1, outH);
    x = x0;
    y = y0;
    w = std::max(0, x1 - x0);
    h = std::max(0, y1 - y0);
}

void SdlRenderDevice::beginFrame(const Color4B& clearColor) {
    drawCalls_ = 0;
    clippedAway_ = false;
    if (!renderer_) return;
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, clearColor.r, clearColor.g, clearColor.b, clearColor.a);
    SDL_RenderClear(renderer_);
}

void SdlRenderDevice::setScissor(const Rect* designRect) {
    clippedAway_ = false;
    if (!renderer_) return;
    if (!designRect) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    SDL_Rect r;
    designRectToPixels(*designRect, r.x, r.y, r.w, r.h);
    if (r.w <= 0 || r.h <= 0) {
        clippedAway_ = true;
        return;
    }
    SDL_RenderSetClipRect(renderer_, &r);
}

SDL_Texture* SdlRenderDevice::textureFor(Texture* texture) {
    if (!renderer_ || !texture || texture->width() <= 0) return nullptr;
    auto it = textures_.find(texture);
    if (it != textures_.end() && it->second.generation == texture->generation())
        return it->second.sdl;

    Uploaded& up = textures_[texture];
    if (it == textures_.end()) texture->attachBinding(this);
    if (up.sdl && (up.width != texture->width() || up.height != texture->height())) {
        SDL_DestroyTexture(up.sdl);
        up.sdl = nullptr;
    }
    if (!up.sdl) {
        up.sdl = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                   texture->width(), texture->height());
        if (!up.sdl) {
            std::fprintf(stderr, "render: cannot create a %dx%d texture: %s\n", texture->width(),
                         texture->height(), SDL_GetError());
            // Remember the failure for this generation so it is not retried every frame.
            up.generation = texture->generation();
            return nullptr;
        }
        up.width = texture->width();
        up.height = texture->height();
    }
    SDL_UpdateTexture(up.sdl, nullptr, texture->pixels().data(), texture->width() * 4);
    SDL_SetTextureScaleMode(up.sdl, texture->isSmooth() ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    up.generation = texture->generation();
    return up.sdl;
}

void SdlRenderDevice::drawTriangles(Texture* texture, BlendMode blend, const Vertex* vertices,
                                    int vertexCount, const int* indices, int indexCount) {
    if (!renderer_ || clippedAway_ || !vertices || vertexCount <= 0) return;
    if (indices && (indexCount <= 0 || indexCount % 3 != 0)) return;
    if (!indices && vertexCount % 3 != 0) return;
    SDL_Texture* sdlTexture = nullptr;
    if (texture) {
        sdlTexture = textureFor(texture);
        // Drawing the quads untextured would show coloured boxes where art is missing.
        if (!sdlTexture) return;
    }

    int outW = 0, outH = 0;
    outputSize(outW, outH);
    float sx, sy;
    pixelScale(sx, sy);
    xy_.resize(std::size_t(vertexCount) * 2);
    for (int i = 0; i < vertexCount; ++i) {
        xy_[std::size_t(i) * 2] = vertices[i].x * sx;
        xy_[std::size_t(i) * 2 + 1] = float(outH) - vertices[i].y * sy;
    }
    SDL_BlendMode mode = blend == BlendMode::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
    if (sdlTexture) SDL_SetTextureBlendMode(sdlTexture, mode);
    SDL_SetRenderDrawBlendMode(renderer_, mode);

    static_assert(sizeof(Color4B) == sizeof(SDL_Color), "vertex colours are passed to SDL as they are");
    const auto* colors = reinterpret_cast<const SDL_Color*>(&vertices[0].color);
    const float* uv = sdlTexture ? &vertices[0].u : nullptr;
    int rc = SDL_RenderGeometryRaw(renderer_, sdlTexture, xy_.data(), int(sizeof(float) * 2),
                                   colors, int(sizeof(Vertex)), uv, int(sizeof(Vertex)),
                                   vertexCount, indices, indices ? indexCount : 0,
                                   indices ? int(sizeof(int)) : 0);
    if (rc == 0) ++drawCalls_;
}

void SdlRenderDevice::endFrame() {
    if (!renderer_) return;
    if (!pendingShot_.empty()) {
        lastShotOk_ = saveScreenshotPng(pendingShot_);
        pendingShot_.clear();
    }
    lastFrameDrawCalls_ = drawCalls_;
    SDL_RenderPresent(renderer_);
}

bool SdlRenderDevice::readPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) {
    outputSize(width, height);
    if (width <= 0 || height <= 0) return false;
    rgba.assign(std::size_t(width) * height * 4, 0);
    // The clip rectangle also limits what is read back on some back-ends.
    SDL_Rect clip;
    SDL_RenderGetClipRect(renderer_, &clip);
    bool clipped = SDL_RenderIsClipEnabled(renderer_);
    SDL_RenderSetClipRect(renderer_, nullptr);
    int rc = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), width * 4);
    if (clipped) SDL_RenderSetClipRect(renderer_, &clip);
    if (rc != 0) {
        rgba.clear();
        return false;
    }
    return true;
}

bool SdlRenderDevice::saveScreenshotPng(const std::string& path) {
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    if (!renderer_ || !readPixels(rgba, w, h)) return false;
    // What the player sees is opaque whatever alpha the surface kept.
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return Image::savePng(path, w, h, rgba);
}

}  // namespace eng

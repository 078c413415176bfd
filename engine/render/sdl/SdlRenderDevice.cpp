#include "engine/render/sdl/SdlRenderDevice.h"

#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten/html5_webgl.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/asset/Image.h"
#include "engine/render/View.h"

namespace eng {

SdlRenderDevice::SdlRenderDevice(SDL_Renderer* renderer, View* view)
    : renderer_(renderer), view_(view) {
    SDL_RendererInfo info;
    if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0)
        software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    keepsOwnPixels_ = software_;
#ifdef __EMSCRIPTEN__
    // A page's canvas asked to preserve its drawing buffer keeps its picture between frames,
    // so a part is redrawn straight into it: the copy of a whole kept picture per frame is
    // what a shine of a few pixels cost most on a page drawn in software.
    EmscriptenWebGLContextAttributes attributes;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_get_current_context();
    if (renderer_ && !software_ && context &&
        emscripten_webgl_get_context_attributes(context, &attributes) == EMSCRIPTEN_RESULT_SUCCESS)
        keepsOwnPixels_ = attributes.preserveDrawingBuffer;
#endif
}

SdlRenderDevice::~SdlRenderDevice() {
    for (auto& [texture, up] : textures_) {
        texture->detachBinding(this);
        if (up.sdl) SDL_DestroyTexture(up.sdl);
    }
    if (picture_) SDL_DestroyTexture(picture_);
}

void SdlRenderDevice::setKeepPicture(bool on) {
    keep_ = on && renderer_ && (keepsOwnPixels_ || SDL_RenderTargetSupported(renderer_));
    if (!keep_ && picture_) {
        SDL_DestroyTexture(picture_);
        picture_ = nullptr;
    }
    pictureValid_ = false;
}

bool SdlRenderDevice::preparePicture() {
    int w = 0, h = 0;
    outputSize(w, h);
    if (w <= 0 || h <= 0) return false;
    if (keepsOwnPixels_) {
        // The output is the picture: it keeps its pixels until resized.
        if (w != pictureW_ || h != pictureH_) pictureValid_ = false;
        pictureW_ = w;
        pictureH_ = h;
        return true;
    }
    if (picture_ && (w != pictureW_ || h != pictureH_)) {
        SDL_DestroyTexture(picture_);
        picture_ = nullptr;
    }
    if (!picture_) {
        pictureValid_ = false;
        picture_ =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        if (!picture_) {
            // Whole frames straight to the window still work; no point asking every frame.
            keep_ = false;
            return false;
        }
        SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
        pictureW_ = w;
        pictureH_ = h;
    }
    return true;
}

namespace {

bool same(float a, float b) {
    return std::fabs(a - b) < 1e-3f;
}

}  // namespace

bool SdlRenderDevice::drawQuadExactly(SDL_Texture* texture, int tw, int th, const Vertex* q) {
    // q: bottom-left, bottom-right, top-left, top-right of the picture; x/y already in output
    // pixels (y down). A node turned by quarter turns still gives an axis-aligned rectangle,
    // only with its corners in other places.
    const Vertex &bl = q[0], &br = q[1], &tl = q[2], &tr = q[3];
    const float e1x = br.x - bl.x, e1y = br.y - bl.y;  // the picture's +x on screen
    const float e2x = tl.x - bl.x, e2y = tl.y - bl.y;  // the picture's +y on screen
    if (!same(tr.x, bl.x + e1x + e2x) || !same(tr.y, bl.y + e1y + e2y)) return false;
    const bool alongX = same(e1y, 0) && same(e2x, 0);
    const bool turnedOnScreen = same(e1x, 0) && same(e2y, 0);
    if (!alongX && !turnedOnScreen) return false;
    if (!(bl.color == br.color && bl.color == tl.color && bl.color == tr.color)) return false;
    const float minX = std::min({bl.x, br.x, tl.x, tr.x}),
                maxX = std::max({bl.x, br.x, tl.x, tr.x});
    const float minY = std::min({bl.y, br.y, tl.y, tr.y}),
                maxY = std::max({bl.y, br.y, tl.y, tr.y});
    if (same(maxX - minX, 0) || same(maxY - minY, 0)) return true;  // nothing to draw
    // The blitter truncates each rectangle to whole pixels on its own, so two quads that
    // share an edge at a fractional position could leave a pixel gap between them (a seam
    // in a nine-slice panel). Snapping both edges to the nearest pixel gives neighbours the
    // same edge.
    float left = std::round(minX), top = std::round(minY);
    float aw = std::round(maxX) - left;
    float ah = std::round(maxY) - top;
    if (aw <= 0 || ah <= 0) return true;  // thinner than a pixel: covers no pixel centre
    if (!texture) {
        SDL_SetRenderDrawColor(renderer_, bl.color.r, bl.color.g, bl.color.b, bl.color.a);
        SDL_FRect rect{left, top, aw, ah};
        SDL_RenderFillRectF(renderer_, &rect);
        return true;
    }

    // How the texture coordinates change going right along the screen (du_x, dv_x) and going
    // down it (du_down, dv_down); only their signs and which of them is zero matter.
    float du_x, dv_x, du_down, dv_down;
    if (alongX) {
        const float sx = e1x < 0 ? -1.0f : 1.0f, sy = e2y < 0 ? -1.0f : 1.0f;
        du_x = (br.u - bl.u) * sx, dv_x = (br.v - bl.v) * sx;
        du_down = (tl.u - bl.u) * sy, dv_down = (tl.v - bl.v) * sy;
    } else {
        const float sx = e2x < 0 ? -1.0f : 1.0f, sy = e1y < 0 ? -1.0f : 1.0f;
        du_x = (tl.u - bl.u) * sx, dv_x = (tl.v - bl.v) * sx;
        du_down = (br.u - bl.u) * sy, dv_down = (br.v - bl.v) * sy;
    }
    // Which texture axis runs along the screen's x: u (upright) or v (a quarter turn).
    bool upright = same(dv_x, 0) && same(du_down, 0);
    bool turned = same(du_x, 0) && same(dv_down, 0);
    if (!upright && !turned) return false;

    float u0 = std::min({bl.u, br.u, tl.u, tr.u}), u1 = std::max({bl.u, br.u, tl.u, tr.u});
    float v0 = std::min({bl.v, br.v, tl.v, tr.v}), v1 = std::max({bl.v, br.v, tl.v, tr.v});
    SDL_Rect src;
    src.x = int(std::lround(u0 * float(tw)));
    src.y = int(std::lround(v0 * float(th)));
    src.w = int(std::lround(u1 * float(tw))) - src.x;
    src.h = int(std::lround(v1 * float(th))) - src.y;
    if (src.w <= 0 || src.h <= 0) return false;

    // The blitter clips a stretched copy in whole source pixels, which can drop a thin
    // picture altogether; quads the clip cuts go the triangle way. A frame that redraws a
    // part decides as the whole frame does, so each pixel comes out the same way.
    if (wholeClipping_ &&
        (left < float(wholeClip_[0]) - 1e-3f || top < float(wholeClip_[1]) - 1e-3f ||
         left + aw > float(wholeClip_[0] + wholeClip_[2]) + 1e-3f ||
         top + ah > float(wholeClip_[1] + wholeClip_[3]) + 1e-3f))
        return false;
    int flip = SDL_FLIP_NONE;
    double angle = 0;
    SDL_FRect dst;
    if (upright) {
        if (du_x < 0) flip |= SDL_FLIP_HORIZONTAL;
        if (dv_down < 0) flip |= SDL_FLIP_VERTICAL;
        dst = SDL_FRect{left, top, aw, ah};
    } else {
        // Drawn a quarter turn anticlockwise: the source's v then runs along the screen's x
        // and its u up the screen. Flips apply to the source before the turn.
        angle = -90;
        if (du_down > 0) flip |= SDL_FLIP_HORIZONTAL;
        if (dv_x < 0) flip |= SDL_FLIP_VERTICAL;
        float cx = left + aw / 2, cy = top + ah / 2;
        dst = SDL_FRect{cx - ah / 2, cy - aw / 2, ah, aw};
    }
    if (partial_) {
        // Cut by the edge of the part redrawn, only a plain copy keeps its pixels: a
        // stretched, flipped or turned one would be sampled from another source origin.
        const float px0 = float(redrawn_[0]), py0 = float(redrawn_[1]);
        const float px1 = px0 + float(redrawn_[2]), py1 = py0 + float(redrawn_[3]);
        const bool inside = left >= px0 && top >= py0 && left + aw <= px1 && top + ah <= py1;
        const bool outside = left >= px1 || top >= py1 || left + aw <= px0 || top + ah <= py0;
        const bool plain =
            angle == 0 && flip == SDL_FLIP_NONE && float(src.w) == aw && float(src.h) == ah;
        if (outside) return true;
        if (!inside && !plain) {
            spoilt_ = true;
            return true;
        }
    }
    SDL_SetTextureColorMod(texture, bl.color.r, bl.color.g, bl.color.b);
    SDL_SetTextureAlphaMod(texture, bl.color.a);
    if (angle == 0 && flip == SDL_FLIP_NONE)
        SDL_RenderCopyF(renderer_, texture, &src, &dst);
    else
        SDL_RenderCopyExF(renderer_, texture, &src, &dst, angle, nullptr, SDL_RendererFlip(flip));
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
    return true;
}

void SdlRenderDevice::textureDestroyed(Texture* texture) {
    auto it = textures_.find(texture);
    if (it == textures_.end()) return;
    if (it->second.sdl) SDL_DestroyTexture(it->second.sdl);
    textures_.erase(it);
}

void SdlRenderDevice::outputSize(int& width, int& height) const {
    width = height = 0;
    if (!renderer_ || SDL_GetRendererOutputSize(renderer_, &width, &height) != 0)
        width = height = 0;
}

bool SdlRenderDevice::viewport(float& x, float& y, float& w, float& h) const {
    int outW = 0, outH = 0;
    outputSize(outW, outH);
    Rect area =
        view_ ? view_->viewportIn(float(outW), float(outH)) : Rect(0, 0, float(outW), float(outH));
    x = area.origin.x, y = area.origin.y, w = area.size.width, h = area.size.height;
    return view_ && view_->isLetterboxed() && (w < float(outW) - 0.5f || h < float(outH) - 0.5f);
}

void SdlRenderDevice::pixelScale(float& sx, float& sy) const {
    float x, y, w, h;
    viewport(x, y, w, h);
    int outW = 0, outH = 0;
    outputSize(outW, outH);
    Size design = view_ ? view_->getDesignResolutionSize() : Size(float(outW), float(outH));
    // Exact fit: each axis stretched on its own; letterboxed, one scale. The output size
    // rather than the view's frame size is used so a high-density window still fills edge
    // to edge.
    sx = design.width > 0 ? w / design.width : 1.0f;
    sy = design.height > 0 ? h / design.height : 1.0f;
}

void SdlRenderDevice::designRectToPixels(const Rect& design, int& x, int& y, int& w, int& h) const {
    int outW = 0, outH = 0;
    outputSize(outW, outH);
    float sx, sy;
    pixelScale(sx, sy);
    float ox, oy, ow, oh;
    viewport(ox, oy, ow, oh);
    float left = ox + design.getMinX() * sx;
    float right = ox + design.getMaxX() * sx;
    float top = oy + oh - design.getMaxY() * sy;
    float bottom = oy + oh - design.getMinY() * sy;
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
    clipping_ = false;
    wholeClipping_ = false;
    partial_ = false;
    spoilt_ = false;
    intoPicture_ = false;
    if (!renderer_) return;
    if (keep_ && preparePicture() &&
        (keepsOwnPixels_ || SDL_SetRenderTarget(renderer_, picture_) == 0))
        intoPicture_ = true;
    int outW = 0, outH = 0;
    outputSize(outW, outH);
    redrawn_[0] = redrawn_[1] = 0, redrawn_[2] = outW, redrawn_[3] = outH;
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    barsAndArea();
    if (!barred_) {
        SDL_SetRenderDrawColor(renderer_, clearColor.r, clearColor.g, clearColor.b, clearColor.a);
        SDL_RenderClear(renderer_);
        return;
    }
    // Bars first, then the design area; whatever lies outside it is clipped away all frame.
    const Color4B& bar = view_->getBarColor();
    SDL_SetRenderDrawColor(renderer_, bar.r, bar.g, bar.b, bar.a);
    SDL_RenderClear(renderer_);
    const SDL_Rect area{area_[0], area_[1], area_[2], area_[3]};
    SDL_SetRenderDrawColor(renderer_, clearColor.r, clearColor.g, clearColor.b, clearColor.a);
    SDL_RenderFillRect(renderer_, &area);
    SDL_RenderSetClipRect(renderer_, &area);
    clipping_ = wholeClipping_ = true;
    std::copy(area_, area_ + 4, clip_);
    std::copy(area_, area_ + 4, wholeClip_);
}

void SdlRenderDevice::barsAndArea() {
    float x, y, w, h;
    barred_ = viewport(x, y, w, h);
    if (!barred_) return;
    const int x0 = int(std::lround(x)), y0 = int(std::lround(y));
    area_[0] = x0, area_[1] = y0;
    area_[2] = int(std::lround(x + w)) - x0, area_[3] = int(std::lround(y + h)) - y0;
}

bool SdlRenderDevice::beginFrameIn(const Color4B& clearColor, const Rect& designArea) {
    if (!renderer_ || !keep_ || (!keepsOwnPixels_ && !picture_) || !pictureValid_) return false;
    int outW = 0, outH = 0;
    outputSize(outW, outH);
    if (outW != pictureW_ || outH != pictureH_) return false;  // resized: all of it is new
    if (!keepsOwnPixels_ && SDL_SetRenderTarget(renderer_, picture_) != 0) return false;
    drawCalls_ = 0;
    clippedAway_ = false;
    clipping_ = false;
    spoilt_ = false;
    intoPicture_ = true;
    partial_ = true;
    barsAndArea();
    wholeClipping_ = barred_;
    std::copy(area_, area_ + 4, wholeClip_);
    int x, y, w, h;
    designRectToPixels(designArea, x, y, w, h);
    // A pixel more all round: filtering and the rasteriser's rounding reach a little past
    // the exact edges of what is drawn.
    int x0 = std::max(x - 1, 0), y0 = std::max(y - 1, 0);
    int x1 = std::min(x + w + 1, outW), y1 = std::min(y + h + 1, outH);
    if (barred_) {
        x0 = std::max(x0, area_[0]), y0 = std::max(y0, area_[1]);
        x1 = std::min(x1, area_[0] + area_[2]), y1 = std::min(y1, area_[1] + area_[3]);
    }
    redrawn_[0] = x0, redrawn_[1] = y0;
    redrawn_[2] = std::max(0, x1 - x0), redrawn_[3] = std::max(0, y1 - y0);
    if (redrawn_[2] == 0 || redrawn_[3] == 0) {
        clippedAway_ = true;
        return true;
    }
    const SDL_Rect part{redrawn_[0], redrawn_[1], redrawn_[2], redrawn_[3]};
    SDL_RenderSetClipRect(renderer_, &part);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, clearColor.r, clearColor.g, clearColor.b, clearColor.a);
    SDL_RenderFillRect(renderer_, &part);
    clipping_ = true;
    std::copy(redrawn_, redrawn_ + 4, clip_);
    return true;
}

void SdlRenderDevice::lastRedrawnPixels(int& x, int& y, int& w, int& h) const {
    x = redrawn_[0], y = redrawn_[1], w = redrawn_[2], h = redrawn_[3];
}

void SdlRenderDevice::setScissor(const Rect* designRect) {
    clippedAway_ = false;
    clipping_ = false;
    wholeClipping_ = false;
    if (!renderer_) return;
    // The clip a whole frame has here: the scissor, within the design area between bars.
    const SDL_Rect area{area_[0], area_[1], area_[2], area_[3]};
    SDL_Rect r = area;
    bool limited = true;
    if (designRect) {
        designRectToPixels(*designRect, r.x, r.y, r.w, r.h);
        SDL_Rect both;
        if (barred_) r = SDL_IntersectRect(&r, &area, &both) ? both : SDL_Rect{0, 0, 0, 0};
    } else {
        limited = barred_;
    }
    if (limited) {
        wholeClipping_ = true;
        wholeClip_[0] = r.x, wholeClip_[1] = r.y, wholeClip_[2] = r.w, wholeClip_[3] = r.h;
    }
    // A frame that redraws a part keeps within it too.
    if (partial_) {
        const SDL_Rect part{redrawn_[0], redrawn_[1], redrawn_[2], redrawn_[3]};
        SDL_Rect both;
        if (!limited)
            r = part;
        else
            r = SDL_IntersectRect(&r, &part, &both) ? both : SDL_Rect{0, 0, 0, 0};
        limited = true;
    }
    if (!limited) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    // SDL would read an empty clip as no clip at all.
    if (r.w <= 0 || r.h <= 0) {
        clippedAway_ = true;
        return;
    }
    SDL_RenderSetClipRect(renderer_, &r);
    clipping_ = true;
    clip_[0] = r.x, clip_[1] = r.y, clip_[2] = r.w, clip_[3] = r.h;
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
    const std::vector<std::uint8_t>& rgba = texture->pixels();
    up.generation = texture->generation();
    if (rgba.size() != std::size_t(texture->width()) * std::size_t(texture->height()) * 4) {
        std::fprintf(stderr, "render: the pixels of %s are gone\n", texture->getPath().c_str());
        SDL_DestroyTexture(up.sdl);
        up.sdl = nullptr;
        return nullptr;
    }
    SDL_UpdateTexture(up.sdl, nullptr, rgba.data(), texture->width() * 4);
    SDL_SetTextureScaleMode(up.sdl,
                            texture->isSmooth() ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    // The device's copy is the one drawn; a file's pixels can be read again if ever needed.
    texture->dropPixels();
    return up.sdl;
}

void SdlRenderDevice::drawTriangles(Texture* texture, BlendMode blend, const Vertex* vertices,
                                    int vertexCount, const int* indices, int indexCount) {
    if (!renderer_ || clippedAway_ || spoilt_ || !vertices || vertexCount <= 0) return;
    if (indices && (indexCount <= 0 || indexCount % 3 != 0)) return;
    if (!indices && vertexCount % 3 != 0) return;
    if (indices)
        for (int i = 0; i < indexCount; ++i)
            if (indices[i] < 0 || indices[i] >= vertexCount) return;
    SDL_Texture* sdlTexture = nullptr;
    int tw = 1, th = 1;
    if (texture) {
        sdlTexture = textureFor(texture);
        // Drawing the quads untextured would show coloured boxes where art is missing.
        if (!sdlTexture) return;
        tw = texture->width();
        th = texture->height();
    }

    int outW = 0, outH = 0;
    outputSize(outW, outH);
    float sx, sy;
    pixelScale(sx, sy);
    float ox, oy, ow, oh;
    viewport(ox, oy, ow, oh);
    const float bottom = oy + oh;  // where design y = 0 lies, in output pixels
    xy_.resize(std::size_t(vertexCount) * 2);
    for (int i = 0; i < vertexCount; ++i) {
        xy_[std::size_t(i) * 2] = ox + vertices[i].x * sx;
        xy_[std::size_t(i) * 2 + 1] = bottom - vertices[i].y * sy;
    }
    SDL_BlendMode mode = blend == BlendMode::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
    if (sdlTexture) SDL_SetTextureBlendMode(sdlTexture, mode);
    SDL_SetRenderDrawBlendMode(renderer_, mode);

    static_assert(sizeof(Color4B) == sizeof(SDL_Color),
                  "vertex colours are passed to SDL as they are");
    auto geometry = [&](const int* idx, int count) {
        const auto* colors = reinterpret_cast<const SDL_Color*>(&vertices[0].color);
        const float* uv = sdlTexture ? &vertices[0].u : nullptr;
        return SDL_RenderGeometryRaw(renderer_, sdlTexture, xy_.data(), int(sizeof(float) * 2),
                                     colors, int(sizeof(Vertex)), uv, int(sizeof(Vertex)),
                                     vertexCount, idx, idx ? count : 0, idx ? int(sizeof(int)) : 0);
    };

    if (!software_ || !indices) {
        if (geometry(indices, indexCount) == 0) ++drawCalls_;
        return;
    }
    // Software renderer: quads laid out as the draw list makes them go through the blitter,
    // the rest as triangles, keeping the order they were listed in.
    pending_.clear();
    bool ok = true;
    for (int i = 0; i < indexCount; i += 3) {
        const int* t = indices + i;
        bool isQuad = i + 6 <= indexCount && t[1] == t[0] + 1 && t[2] == t[0] + 2 &&
                      t[3] == t[0] + 2 && t[4] == t[0] + 1 && t[5] == t[0] + 3;
        if (isQuad) {
            Vertex q[4];
            for (int k = 0; k < 4; ++k) {
                q[k] = vertices[t[0] + k];
                q[k].x = xy_[std::size_t(t[0] + k) * 2];
                q[k].y = xy_[std::size_t(t[0] + k) * 2 + 1];
            }
            // Whatever was listed before this quad goes first, so overlaps keep their order.
            if (!pending_.empty()) {
                ok = geometry(pending_.data(), int(pending_.size())) == 0 && ok;
                pending_.clear();
            }
            if (drawQuadExactly(sdlTexture, tw, th, q)) {
                i += 3;
                continue;
            }
        }
        pending_.insert(pending_.end(), t, t + 3);
    }
    if (!pending_.empty()) ok = geometry(pending_.data(), int(pending_.size())) == 0 && ok;
    if (ok) ++drawCalls_;
}

void SdlRenderDevice::endFrame() {
    if (!renderer_) return;
    if (intoPicture_ && picture_) {
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_SetTextureBlendMode(picture_, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
    }
    if (intoPicture_) pictureValid_ = true;
    intoPicture_ = false;
    partial_ = false;
    clippedAway_ = false;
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
    // Between frames the kept picture is what the window shows; the back buffer is not.
    const bool fromPicture = keep_ && picture_ && pictureValid_ && !intoPicture_ &&
                             SDL_SetRenderTarget(renderer_, picture_) == 0;
    // The clip rectangle also limits what is read back on some back-ends.
    SDL_Rect clip;
    SDL_RenderGetClipRect(renderer_, &clip);
    bool clipped = SDL_RenderIsClipEnabled(renderer_);
    SDL_RenderSetClipRect(renderer_, nullptr);
    int rc =
        SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), width * 4);
    if (clipped) SDL_RenderSetClipRect(renderer_, &clip);
    if (fromPicture) SDL_SetRenderTarget(renderer_, nullptr);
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

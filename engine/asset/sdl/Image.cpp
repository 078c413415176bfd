/*
 * Turns encoded image bytes into tightly packed RGBA pixels, four bytes each, and such pixels back
 * into PNG. Decoding goes through SDL_image and a conversion to one format, whether the bytes come
 * from memory or a file. A failed load leaves the image empty with zero size. Encoding signals
 * failure by an empty result, which saving checks before it writes anything.
 */
#include "engine/asset/Image.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

#include "core/png/Png.h"
#include "engine/asset/FileUtils.h"

namespace eng {

namespace {
// Far beyond any atlas we ship; a file claiming more is corrupt or hostile.
constexpr int kMaxSide = 16384;
}  // namespace

bool Image::initWithImageData(const std::uint8_t* data, std::size_t size) {
    width = height = 0;
    rgba.clear();
    // SDL_RWFromConstMem takes the size as an int, so a larger one could not be passed on intact.
    if (!data || size == 0 || size > std::size_t(INT32_MAX)) return false;
    SDL_RWops* rw = SDL_RWFromConstMem(data, int(size));
    if (!rw) return false;
    // The 1 makes SDL_image close rw, also when decoding fails.
    SDL_Surface* loaded = IMG_Load_RW(rw, 1);
    if (!loaded) return false;
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!surface) return false;
    bool ok = surface->w > 0 && surface->h > 0 && surface->w <= kMaxSide && surface->h <= kMaxSide;
    if (ok) {
        width = surface->w;
        height = surface->h;
        rgba.resize(std::size_t(width) * height * 4);
        SDL_LockSurface(surface);
        const auto* src = static_cast<const std::uint8_t*>(surface->pixels);
        // Row by row, because a surface's pitch may exceed width * 4: with width 3 and pitch 16,
        // 12 bytes are copied and 4 skipped.
        for (int y = 0; y < height; ++y)
            std::memcpy(&rgba[std::size_t(y) * width * 4], src + std::size_t(y) * surface->pitch,
                        std::size_t(width) * 4);
        SDL_UnlockSurface(surface);
    }
    SDL_FreeSurface(surface);
    return ok;
}

bool Image::initWithImageFile(const std::string& fullPath) {
    bool ok = false;
    std::vector<std::uint8_t> bytes = FileUtils::getInstance()->getDataFromFile(fullPath, &ok);
    if (!ok) {
        width = height = 0;
        rgba.clear();
        return false;
    }
    return initWithImageData(bytes.data(), bytes.size());
}

std::vector<std::uint8_t> Image::encodePng(int w, int h, const std::vector<std::uint8_t>& pixels) {
    if (w > kMaxSide || h > kMaxSide) return {};
    return tc::png::encode(w, h, 4, pixels);
}

bool Image::savePng(const std::string& path, int w, int h,
                    const std::vector<std::uint8_t>& pixels) {
    std::vector<std::uint8_t> bytes = encodePng(w, h, pixels);
    if (bytes.empty()) return false;
    return FileUtils::writeFileAtomically(path, bytes.data(), bytes.size());
}

}  // namespace eng

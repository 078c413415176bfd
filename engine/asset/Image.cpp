/*
 * Turns encoded image bytes into a tightly packed RGBA buffer through SDL_image, and RGBA buffers
 * back into PNG bytes through libpng. Loading from a file reads the bytes through FileUtils and
 * hands them to the in-memory decoder, so either route leaves width, height and rgba filled
 * together or all empty. Saving builds the whole PNG in memory first and touches the disk only
 * once that has succeeded.
 */
#include "engine/asset/Image.h"

#include <SDL.h>
#include <SDL_image.h>
#include <png.h>

#include <cstring>

#include "engine/asset/FileUtils.h"

namespace eng {

namespace {
// Far beyond any atlas we ship; a file claiming more is corrupt or hostile.
constexpr int kMaxSide = 16384;
}  // namespace

bool Image::initWithImageData(const std::uint8_t* data, std::size_t size) {
    width = height = 0;
    rgba.clear();
    // SDL takes the length as an int, so a longer buffer is refused before the cast below.
    if (!data || size == 0 || size > std::size_t(INT32_MAX)) return false;
    SDL_RWops* rw = SDL_RWFromConstMem(data, int(size));
    if (!rw) return false;
    // The 1 makes SDL_image close `rw` whether or not decoding succeeds, so no path here frees it.
    SDL_Surface* loaded = IMG_Load_RW(rw, 1);
    if (!loaded) return false;
    // RGBA32 means the bytes R, G, B, A in memory order on either endianness, which is the layout
    // rgba holds.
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
        // SDL may pad its rows: they start `pitch` bytes apart, ours width * 4, so the copy goes
        // row by row.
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

namespace {
void appendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// Given no flush function, libpng uses one that treats the io pointer as a FILE*; ours is a
// vector, so an empty function is supplied.
void noFlush(png_structp) {}
}  // namespace

std::vector<std::uint8_t> Image::encodePng(int w, int h, const std::vector<std::uint8_t>& pixels) {
    std::vector<std::uint8_t> out;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide || pixels.size() != std::size_t(w) * h * 4)
        return out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return out;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return out;
    }
    // libpng keeps these row pointers rather than copying the rows, so `rows` and `pixels` must
    // live until png_write_png returns.
    std::vector<png_bytep> rows(static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        rows[std::size_t(y)] = const_cast<png_bytep>(&pixels[std::size_t(y) * w * 4]);
    // libpng reports errors by longjmp; nothing with a destructor is created past this point.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        out.clear();
        return out;
    }
    png_set_write_fn(png, &out, appendToVector, noFlush);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

bool Image::savePng(const std::string& path, int w, int h,
                    const std::vector<std::uint8_t>& pixels) {
    std::vector<std::uint8_t> bytes = encodePng(w, h, pixels);
    if (bytes.empty()) return false;
    return FileUtils::writeFileAtomically(path, bytes.data(), bytes.size());
}

}  // namespace eng

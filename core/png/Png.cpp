#include "core/png/Png.h"

#include <png.h>

#include "core/AtomicFile.h"

namespace tc::png {

namespace {

void appendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void noFlush(png_structp) {}

}  // namespace

std::vector<std::uint8_t> encode(int width, int height, int channels, const std::uint8_t* pixels,
                                 std::size_t size) {
    std::vector<std::uint8_t> out;
    if (width <= 0 || height <= 0 || (channels != 3 && channels != 4) || !pixels) return out;
    const std::size_t rowBytes = std::size_t(width) * std::size_t(channels);
    if (size / rowBytes != std::size_t(height) || size % rowBytes != 0) return out;

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return out;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return out;
    }
    // libpng reports errors by longjmp; nothing with a destructor is created past this point.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        out.clear();
        return out;
    }
    png_set_write_fn(png, &out, appendToVector, noFlush);
    // Screenshots are taken in the middle of frames: one cheap filter and zlib's fastest
    // level cost a fraction of libpng's defaults (trying all five filters on every row, level
    // 6) for files a little larger. The pixels are the same either way.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(pixels + std::size_t(y) * rowBytes));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

bool writeAtomically(const std::string& path, int width, int height, int channels,
                     const std::vector<std::uint8_t>& pixels, std::string* why) {
    std::vector<std::uint8_t> bytes = encode(width, height, channels, pixels);
    if (bytes.empty()) {
        if (why) *why = path + ": PNG encoding failed";
        return false;
    }
    return tc::file::writeAtomically(path, bytes, why);
}

}  // namespace tc::png

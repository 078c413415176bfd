#include "tools/atlas/PngFile.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/png/Png.h"

namespace tc::atlas {

namespace {

std::string systemError() {
    return std::strerror(errno);
}

// Opens the file ourselves first so that "missing" and "not a PNG" read differently.
FILE* openForReading(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) throw ToolError(path + ": cannot open: " + systemError());
    unsigned char signature[8] = {};
    std::size_t got = std::fread(signature, 1, sizeof signature, f);
    if (got != sizeof signature || png_sig_cmp(signature, 0, sizeof signature) != 0) {
        std::fclose(f);
        throw ToolError(path + ": not a PNG file" + (got < 8 ? " (too short)" : ""));
    }
    std::rewind(f);
    return f;
}

}  // namespace

RgbaImage readPng(const std::string& path) {
    FILE* f = openForReading(path);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_stdio(&image, f)) {
        std::string why = image.message;
        std::fclose(f);
        throw ToolError(path + ": unreadable PNG: " + why);
    }
    // A corrupt header could claim a size that would exhaust memory; no art is anywhere near.
    if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384) {
        png_image_free(&image);
        std::fclose(f);
        throw ToolError(path + ": unusable PNG size " + std::to_string(image.width) + "x" +
                        std::to_string(image.height));
    }
    image.format = PNG_FORMAT_RGBA;
    RgbaImage out(int(image.width), int(image.height));
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
        std::string why = image.message;
        png_image_free(&image);
        std::fclose(f);
        throw ToolError(path + ": unreadable PNG: " + why);
    }
    std::fclose(f);
    return out;
}

void readPngSize(const std::string& path, int& width, int& height) {
    FILE* f = openForReading(path);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    bool ok = png_image_begin_read_from_stdio(&image, f) != 0;
    std::string why = ok ? "" : image.message;
    width = int(image.width);
    height = int(image.height);
    png_image_free(&image);
    std::fclose(f);
    if (!ok) throw ToolError(path + ": unreadable PNG: " + why);
}

void writePngAtomically(const std::string& path, const RgbaImage& image) {
    std::string why;
    if (!tc::png::writeAtomically(path, image.width, image.height, 4, image.pixels, &why))
        throw ToolError(why);
}

}  // namespace tc::atlas

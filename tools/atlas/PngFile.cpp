#include "tools/atlas/PngFile.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tc::atlas {

namespace {

std::string systemError() { return std::strerror(errno); }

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

std::string temporaryNameFor(const std::string& path) {
    return path + ".tmp" + std::to_string(::getpid());
}

void removeQuietly(const std::string& path) { std::remove(path.c_str()); }

namespace {

void flushAndClose(FILE* f, const std::string& path) {
    bool ok = std::fflush(f) == 0 && ::fsync(::fileno(f)) == 0;
    std::string why = ok ? "" : systemError();
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        why = systemError();
    }
    if (!ok) {
        removeQuietly(path);
        throw ToolError(path + ": cannot write: " + why);
    }
}

}  // namespace

void writePngFile(const std::string& path, const RgbaImage& img) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw ToolError(path + ": cannot create: " + systemError());
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(img.width);
    image.height = png_uint_32(img.height);
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_stdio(&image, f, 0, img.pixels.data(), 0, nullptr)) {
        std::string why = image.message;
        std::fclose(f);
        removeQuietly(path);
        throw ToolError(path + ": cannot write PNG: " + why);
    }
    flushAndClose(f, path);
}

void writeTextFile(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw ToolError(path + ": cannot create: " + systemError());
    if (std::fwrite(text.data(), 1, text.size(), f) != text.size()) {
        std::string why = systemError();
        std::fclose(f);
        removeQuietly(path);
        throw ToolError(path + ": cannot write: " + why);
    }
    flushAndClose(f, path);
}

void renameOver(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        std::string why = systemError();
        removeQuietly(from);
        throw ToolError(to + ": cannot replace: " + why);
    }
}

void writePngAtomically(const std::string& path, const RgbaImage& image) {
    std::string tmp = temporaryNameFor(path);
    writePngFile(tmp, image);
    renameOver(tmp, path);
}

void writeTextAtomically(const std::string& path, const std::string& text) {
    std::string tmp = temporaryNameFor(path);
    writeTextFile(tmp, text);
    renameOver(tmp, path);
}

}  // namespace tc::atlas

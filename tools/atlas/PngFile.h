// RGBA image files for the content tools: reads any PNG as 8-bit straight-alpha RGBA and writes
// one atomically (the encoder is core/png). Used by the atlas packer, the SVG rasteriser driver
// and their tests.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tc::atlas {

// A picture as the packer sees it: rows top to bottom, 4 bytes per pixel (R, G, B, A).
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    RgbaImage() = default;
    RgbaImage(int w, int h) : width(w), height(h), pixels(std::size_t(w) * h * 4, 0) {}

    std::uint8_t* at(int x, int y) { return &pixels[(std::size_t(y) * width + x) * 4]; }
    const std::uint8_t* at(int x, int y) const { return &pixels[(std::size_t(y) * width + x) * 4]; }
};

// Every tool error carries the file it is about and what is wrong with it.
struct ToolError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws ToolError naming the file when it is missing, unreadable or not a PNG.
RgbaImage readPng(const std::string& path);

// Reads only the header; throws like readPng.
void readPngSize(const std::string& path, int& width, int& height);

// Replaces the target atomically (core/AtomicFile.h); throws ToolError naming the file on any
// failure, leaving the old file as it was and no temporary behind.
void writePngAtomically(const std::string& path, const RgbaImage& image);

}  // namespace tc::atlas

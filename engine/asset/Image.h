// Decoding image files to RGBA and encoding RGBA to PNG: the texture loader and screenshots
// use it. Plain values, no reference counting.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace eng {

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // straight alpha, rows top to bottom

    // PNG, WebP and the other formats SDL_image reads. False (and empty) when they fail.
    bool initWithImageData(const std::uint8_t* data, std::size_t size);
    bool initWithImageFile(const std::string& fullPath);

    // The PNG bytes of an RGBA buffer; empty when the sizes do not match.
    static std::vector<std::uint8_t> encodePng(int width, int height,
                                               const std::vector<std::uint8_t>& rgba);
    // Encodes and writes beside the target, then renames over it.
    static bool savePng(const std::string& path, int width, int height,
                        const std::vector<std::uint8_t>& rgba);
};

}  // namespace eng

// Writing 8-bit PNG pictures: the engine's screenshots, the atlas packer and the stage contact
// sheets. Kept apart from tc_core (target tc_core_png) because it needs libpng, which the
// rest of the base library does without.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tc::png {

// The PNG bytes of `pixels`: rows top to bottom, `channels` bytes a pixel, 3 (RGB) or 4
// (RGBA, straight alpha). Empty when the sizes do not match or the encoder fails.
std::vector<std::uint8_t> encode(int width, int height, int channels, const std::uint8_t* pixels,
                                 std::size_t size);
inline std::vector<std::uint8_t> encode(int width, int height, int channels,
                                        const std::vector<std::uint8_t>& pixels) {
    return encode(width, height, channels, pixels.data(), pixels.size());
}

// Encodes and replaces `path` atomically (core/AtomicFile.h). False on any failure, with the
// reason in `why` when given; the old file is then untouched.
bool writeAtomically(const std::string& path, int width, int height, int channels,
                     const std::vector<std::uint8_t>& pixels, std::string* why = nullptr);

}  // namespace tc::png

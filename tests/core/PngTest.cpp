/*
 * Checks the PNG encoder against libpng's own reader, so a mistake in the encoder cannot be hidden
 * by a matching one in its own decoder. Made-up pixels are encoded, decoded and compared byte for
 * byte. Arguments that don't fit together must give an empty result, and the file writer must then
 * leave the disk as it was.
 */
#include "core/png/Png.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

#include "CoreTestSupport.h"

namespace {

// Decodes with libpng's own reader into the given format; false when it refuses the bytes.
bool decode(const std::vector<std::uint8_t>& bytes, int channels, int& width, int& height,
            std::vector<std::uint8_t>& pixels) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    // libpng refuses an image whose version is not set, and the rest of the struct must be zero
    // before reading begins.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
    image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    width = int(image.width);
    height = int(image.height);
    // The size macro works from the format, so the format is set first. The row stride of 0 below
    // means rows packed without padding.
    pixels.assign(PNG_IMAGE_SIZE(image), 0);
    return png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
}

std::vector<std::uint8_t> pattern(int w, int h, int channels) {
    std::vector<std::uint8_t> p(std::size_t(w) * h * channels);
    // The cast keeps the low byte: i = 7 gives 259 + 1 = 260, stored as 4. The i / 7 term keeps
    // the bytes from simply repeating every 256.
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(i * 37 + i / 7);
    return p;
}

TEST(Png, EncodedPixelsDecodeToTheSameBytes) {
    struct Case {
        int w, h, channels;
    };
    for (const Case c : {Case{1, 1, 4}, Case{13, 5, 4}, Case{7, 9, 3}, Case{300, 2, 3}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + "x" +
                     std::to_string(c.channels));
        const auto pixels = pattern(c.w, c.h, c.channels);
        const auto bytes = tc::png::encode(c.w, c.h, c.channels, pixels);
        ASSERT_FALSE(bytes.empty());
        int w = 0, h = 0;
        std::vector<std::uint8_t> back;
        ASSERT_TRUE(decode(bytes, c.channels, w, h, back));
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(back, pixels);
    }
}

TEST(Png, MismatchedSizesEncodeNothing) {
    const auto four = pattern(4, 4, 4);
    EXPECT_TRUE(tc::png::encode(4, 4, 3, four).empty());
    EXPECT_TRUE(tc::png::encode(4, 5, 4, four).empty());
    EXPECT_TRUE(tc::png::encode(0, 4, 4, four).empty());
    EXPECT_TRUE(tc::png::encode(4, -4, 4, four).empty());
    // The 32 bytes do match 4x4x2, so it is the channel count that is refused.
    EXPECT_TRUE(tc::png::encode(4, 4, 2, pattern(4, 4, 2)).empty());
    // 64 is the right length for 4x4x4, which leaves the null pointer as the only reason to
    // refuse.
    EXPECT_TRUE(tc::png::encode(4, 4, 4, nullptr, 64).empty());
    std::vector<std::uint8_t> oneShort(four.begin(), four.end() - 1);
    EXPECT_TRUE(tc::png::encode(4, 4, 4, oneShort).empty());
}

TEST(Png, WritesAFileOnlyWhenItCanEncodeIt) {
    coretest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string path = dir.file("shot.png");
    const auto pixels = pattern(6, 3, 3);
    ASSERT_TRUE(tc::png::writeAtomically(path, 6, 3, 3, pixels));
    const std::string written = coretest::readAll(path);
    EXPECT_EQ(std::vector<std::uint8_t>(written.begin(), written.end()),
              tc::png::encode(6, 3, 3, pixels));

    std::string why;
    // 7x3x3 needs 63 bytes and the buffer holds 54.
    EXPECT_FALSE(tc::png::writeAtomically(path, 7, 3, 3, pixels, &why));
    EXPECT_NE(why.find(path), std::string::npos) << why;
    EXPECT_EQ(coretest::readAll(path), written);
    // A failed write leaves no second file beside the old one.
    EXPECT_EQ(coretest::namesIn(dir), std::vector<std::string>{"shot.png"});
}

}  // namespace

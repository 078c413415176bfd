// The atlas loader: frames with trims, rotation and folder prefixes; plists that are broken
// in the ways a hand edit or a bad packer run breaks them; missing textures and names.
#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "engine/asset/FileUtils.h"
#include "engine/asset/SpriteFrame.h"
#include "engine/asset/Texture.h"
#include "engine/asset/TextureCache.h"
#include "engine/scene/Sprite.h"

using eng::SpriteFrameCache;

namespace {

// Name and body go in as raw text with no XML escaping, so a name holding & or < would break the
// plist itself. The body must bring its own line ends, as frameBody does.
std::string frameDict(const std::string& name, const std::string& body) {
    return "    <key>" + name + "</key>\n    <dict>\n" + body + "    </dict>\n";
}

// Rectangles, points and sizes are passed as the text the plist will hold, such as
// "{{4,0},{4,2}}", and are not checked here. That lets a case hand in a damaged value like
// "{{0,0},{4}}" through the same path as a good one. Only rotated is a real plist boolean, written
// as an element rather than a string.
std::string frameBody(const std::string& frame, const std::string& offset, bool rotated,
                      const std::string& colorRect, const std::string& sourceSize) {
    return "      <key>frame</key><string>" + frame + "</string>\n" +
           "      <key>offset</key><string>" + offset + "</string>\n" + "      <key>rotated</key>" +
           (rotated ? "<true/>" : "<false/>") + "\n" + "      <key>sourceColorRect</key><string>" +
           colorRect + "</string>\n" + "      <key>sourceSize</key><string>" + sourceSize +
           "</string>\n";
}

// Wraps ready frame entries in a whole format 2 plist. The default texture name and size match the
// defaults of writeTexture, so a test that uses both gets an atlas whose metadata agrees with its
// image.
std::string plist(const std::string& frames, const std::string& texture = "pack.png",
                  const std::string& size = "{16,16}") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n  <key>frames</key>\n  <dict>\n" +
           frames +
           "  </dict>\n  <key>metadata</key>\n  <dict>\n"
           "    <key>format</key><integer>2</integer>\n"
           "    <key>size</key><string>" +
           size +
           "</string>\n"
           "    <key>textureFileName</key><string>" +
           texture +
           "</string>\n"
           "  </dict>\n</dict>\n</plist>\n";
}

// All three frames fit a 16x16 sheet. The turned one reaches furthest right, to x = 8 + 2 = 10,
// while the other two end at x = 8 or before; the stale metadata test depends on that difference.
const std::string kGoodFrames =
    frameDict("block00.png", frameBody("{{0,0},{4,4}}", "{0,0}", false, "{{0,0},{4,4}}", "{4,4}")) +
    // 10x8 source trimmed to 4x2, sitting right of centre by 1 and below it by 2.
    frameDict("trim.png", frameBody("{{4,0},{4,2}}", "{1,-2}", false, "{{4,5},{4,2}}", "{10,8}")) +
    // 3 wide, 2 tall upright; stored turned, so it covers 2 x 3 pixels.
    frameDict("kr/yes_btn.png",
              frameBody("{{8,0},{3,2}}", "{0,0}", true, "{{0,0},{3,2}}", "{3,2}"));

// GoogleTest builds a new fixture object for each test, so each test also gets its own dir and
// finds no plist or image written by another.
class Atlas : public rt::CacheReset {
protected:
    // Each pixel's colour tells its place: red is x * 16 and green is y * 16, so pixel (2,4) is
    // (32, 64, 0, 255). Up to 16 pixels a side the values stay within a byte (15 * 16 = 240); a
    // larger image would wrap round and repeat colours.
    void writeTexture(const std::string& name = "pack.png", int w = 16, int h = 16) {
        rt::writePng(dir.file(name), w, h, [](int x, int y) {
            return rt::Rgba{std::uint8_t(x * 16), std::uint8_t(y * 16), 0, 255};
        });
    }
    // Plists and images are written into this one folder because the loader looks for
    // textureFileName beside the plist.
    rt::TempDir dir;
};

}  // namespace

TEST_F(Atlas, LoadsFramesWithTrimRotationAndFolderNames) {
    writeTexture();
    ASSERT_TRUE(dir.write("pack.plist", plist(kGoodFrames)));
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    // Loading needs the image already on disk, so writeTexture comes first. A failed load stops
    // the test here, since the lookups below have nothing to find without it.
    ASSERT_TRUE(cache->addSpriteFramesWithFile(dir.file("pack.plist")));
    EXPECT_EQ(cache->size(), 3u);

    eng::SpriteFrame* plain = cache->getSpriteFrameByName("block00.png");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getTexture()->width(), 16);
    // Zero offset and a sourceSize equal to the frame's own 4x4 are what make a frame count as
    // untrimmed.
    EXPECT_FALSE(plain->isTrimmed());

    eng::SpriteFrame* trim = cache->getSpriteFrameByName("trim.png");
    ASSERT_NE(trim, nullptr);
    EXPECT_EQ(trim->getRect(), eng::Rect(4, 0, 4, 2));
    // The offset agrees with the colour rectangle {{4,5},{4,2}} in a 10x8 source: its centre is at
    // x = 4 + 2 = 6 against 5, so 1 to the right, and 5 + 1 = 6 from the top against 4, so 2
    // lower, which is -2 with y pointing up.
    EXPECT_EQ(trim->getOffset(), eng::Vec2(1, -2));
    EXPECT_EQ(trim->getOriginalSize(), eng::Size(10, 8));
    EXPECT_TRUE(trim->isTrimmed());
    // Every frame of one atlas shares its texture.
    EXPECT_EQ(trim->getTexture(), plain->getTexture());

    eng::SpriteFrame* rotated = cache->getSpriteFrameByName("kr/yes_btn.png");
    ASSERT_NE(rotated, nullptr);
    EXPECT_TRUE(rotated->isRotated());
    // The original size stays upright, 3 by 2, although the pixels are stored 2 wide and 3 tall.
    EXPECT_EQ(rotated->getOriginalSize(), eng::Size(3, 2));
    // Upright bottom-left is the stored top-left; upright top-right is the stored bottom-right.
    float uv[4][2];
    // Index 0 is the upright bottom-left corner and index 3 the upright top-right. The stored
    // block spans x 8 to 10 and y 0 to 3 of a 16 pixel sheet, with v counted from the top, which
    // gives (8/16, 0) and (10/16, 3/16).
    rotated->cornerUVs(uv);
    EXPECT_FLOAT_EQ(uv[0][0], 8.0f / 16);
    EXPECT_FLOAT_EQ(uv[0][1], 0.0f);
    EXPECT_FLOAT_EQ(uv[3][0], 10.0f / 16);
    EXPECT_FLOAT_EQ(uv[3][1], 3.0f / 16);
}

TEST_F(Atlas, MalformedPlistsLoadNothingAndSayWhy) {
    // The image is good and is written once, so a refusal can only come from the plist text.
    writeTexture();
    // A faultless body for the cases whose fault lies elsewhere: a name listed twice, or a texture
    // name that leaves the plist's folder.
    const std::string good = frameBody("{{0,0},{4,4}}", "{0,0}", false, "{{0,0},{4,4}}", "{4,4}");
    // Two cases turn on sums against the 16 pixel sheet. "outside the texture" ends at 14 + 4 =
    // 18. "rotated outside" is 8 by 2 upright but 8 tall as stored, so it ends at 10 + 8 = 18;
    // read without the turn it would end at 12 and pass, so the case proves that the bounds check
    // swaps the sides.
    struct Case {
        const char* what;
        std::string text;
        const char* reason;  // a piece of the message on stderr
    } cases[] = {
        {"not XML", "<plist><dict><key>frames", "not well-formed"},
        {"empty file", "", "not well-formed"},
        {"no frames", "<plist><dict></dict></plist>", "frames"},
        {"bad rectangle",
         plist(frameDict("a.png",
                         frameBody("{{0,0},{4}}", "{0,0}", false, "{{0,0},{4,4}}", "{4,4}"))),
         "a.png"},
        {"text in a number",
         plist(frameDict("a.png",
                         frameBody("{{0,x},{4,4}}", "{0,0}", false, "{{0,0},{4,4}}", "{4,4}"))),
         "a.png"},
        {"no area",
         plist(frameDict("a.png",
                         frameBody("{{0,0},{0,4}}", "{0,0}", false, "{{0,0},{0,4}}", "{4,4}"))),
         "no area"},
        {"outside the texture",
         plist(frameDict("a.png",
                         frameBody("{{14,0},{4,4}}", "{0,0}", false, "{{0,0},{4,4}}", "{4,4}"))),
         "outside"},
        {"rotated outside",
         plist(frameDict("a.png",
                         frameBody("{{0,10},{8,2}}", "{0,0}", true, "{{0,0},{8,2}}", "{8,2}"))),
         "outside"},
        {"bad offset",
         plist(frameDict("a.png",
                         frameBody("{{0,0},{4,4}}", "{0;0}", false, "{{0,0},{4,4}}", "{4,4}"))),
         "offset"},
        {"bad source size",
         plist(frameDict("a.png",
                         frameBody("{{0,0},{4,4}}", "{0,0}", false, "{{0,0},{4,4}}", "{-4,4}"))),
         "sourceSize"},
        {"listed twice", plist(frameDict("a.png", good) + frameDict("a.png", good)), "twice"},
        {"escaping texture name", plist(frameDict("a.png", good), "../pack.png"), "beside"},
        {"absolute texture name", plist(frameDict("a.png", good), "/etc/passwd"), "beside"},
        {"huge number",
         plist(frameDict("a.png",
                         frameBody("{{0,0},{4,1e300}}", "{0,0}", false, "{{0,0},{4,4}}", "{4,4}"))),
         "a.png"},
    };
    for (const Case& c : cases) {
        // Every case reuses one path, so the loader must read a path again after it has failed and
        // report the new reason each time.
        ASSERT_TRUE(dir.write("bad.plist", c.text));
        // GoogleTest allows one stderr capture at a time. GetCapturedStderr ends it and hands back
        // the text, so each capture must be closed before the next round opens another.
        testing::internal::CaptureStderr();
        bool loaded =
            SpriteFrameCache::getInstance()->addSpriteFramesWithFile(dir.file("bad.plist"));
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(loaded) << c.what;
        // The cache is not emptied between cases, so a frame that slipped in would fail this check
        // for its own case and for the ones after it.
        EXPECT_EQ(SpriteFrameCache::getInstance()->size(), 0u) << c.what;
        EXPECT_NE(err.find(c.reason), std::string::npos) << c.what << ": " << err;
    }
}

TEST_F(Atlas, OneBadFrameKeepsTheWholeAtlasOut) {
    writeTexture();
    // z.png would end at 15 + 4 = 19 both ways on a 16 pixel sheet. It is listed last and also
    // sorts last by name, so a loader that stored frames as it went would already have stored the
    // good ones.
    std::string frames =
        kGoodFrames +
        frameDict("z.png", frameBody("{{15,15},{4,4}}", "{0,0}", false, "{{0,0},{4,4}}", "{4,4}"));
    ASSERT_TRUE(dir.write("pack.plist", plist(frames)));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile(dir.file("pack.plist")));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("z.png"), std::string::npos);
    EXPECT_FALSE(SpriteFrameCache::getInstance()->hasSpriteFrame("block00.png"));
}

TEST_F(Atlas, StaleMetadataSizeCannotLetAFrameReadPastTheTexture) {
    // The metadata claims a bigger sheet than the image really is.
    writeTexture("pack.png", 8, 8);
    // Against the claimed 16x16 every frame fits. Against the real 8x8 image the two unturned
    // frames still fit, but the turned one ends at x = 10, so the load fails only if bounds are
    // taken from the decoded image.
    ASSERT_TRUE(dir.write("pack.plist", plist(kGoodFrames, "pack.png", "{16,16}")));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile(dir.file("pack.plist")));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("outside the texture"),
              std::string::npos);
    EXPECT_EQ(SpriteFrameCache::getInstance()->size(), 0u);
}

TEST_F(Atlas, MissingOrBrokenTextureLoadsNoFrames) {
    // No image is written yet, so the plist parses and the load fails at the texture; the message
    // must name the image.
    ASSERT_TRUE(dir.write("pack.plist", plist(kGoodFrames)));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile(dir.file("pack.plist")));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("pack.png"), std::string::npos) << err;

    // The same plist is tried again, now with a file that exists but cannot be decoded.
    ASSERT_TRUE(dir.write("pack.png", "this is not a png"));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile(dir.file("pack.plist")));
    // The text is not examined here, but the capture still has to be ended before the next one
    // starts.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(SpriteFrameCache::getInstance()->size(), 0u);

    // Last, the plist itself is absent, which has a message of its own.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile(dir.file("none.plist")));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not found"), std::string::npos);
}

TEST_F(Atlas, UnknownFrameNameIsNullAndReportedOnce) {
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    testing::internal::CaptureStderr();
    // Both lookups must return null; only the message is held back the second time, not the
    // result.
    EXPECT_EQ(cache->getSpriteFrameByName("nope.png"), nullptr);
    EXPECT_EQ(cache->getSpriteFrameByName("nope.png"), nullptr);
    EXPECT_EQ(cache->getSpriteFrameByName("other.png"), nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    // The first and last place of the name agree when it occurs no more than once, so a second
    // report would part them.
    EXPECT_EQ(err.find("nope.png"), err.rfind("nope.png")) << err;
    // A different name still gets its report, so the silence is kept per name and not for the
    // whole cache.
    EXPECT_NE(err.find("other.png"), std::string::npos);
}

TEST_F(Atlas, TextureCacheSharesImagesAndReportsFailuresOnce) {
    // Unequal sides make a swapped width and height show up.
    writeTexture("a.png", 3, 5);
    eng::TextureCache* textures = eng::TextureCache::getInstance();
    eng::Texture* a = textures->addImage(dir.file("a.png"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->width(), 3);
    EXPECT_EQ(a->height(), 5);
    // pixelAt packs red into the top byte, then green, blue and alpha. Pixel (2,4) was written as
    // red 2 * 16 = 32 and green 4 * 16 = 64.
    EXPECT_EQ(a->pixelAt(2, 4), (std::uint32_t(32) << 24) | (std::uint32_t(64) << 16) | 255u);
    EXPECT_EQ(textures->addImage(dir.file("a.png")), a);

    // The PNG signature and the start of a header chunk, with no data after it. The length 16 is
    // spelled out because the text holds zero bytes, at which a plain C string would end.
    ASSERT_TRUE(dir.write("broken.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)));
    testing::internal::CaptureStderr();
    EXPECT_EQ(textures->addImage(dir.file("broken.png")), nullptr);
    EXPECT_EQ(textures->addImage(dir.file("broken.png")), nullptr);
    EXPECT_EQ(textures->addImage(dir.file("missing.png")), nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("broken.png"), err.rfind("broken.png")) << err;
    EXPECT_NE(err.find("missing.png"), std::string::npos);

    // A texture still shown by somebody outlives removeAll.
    eng::RefPtr<eng::Texture> held = a;
    // held keeps the texture alive from here on; the cache forgets the key, yet the object can
    // still be used.
    textures->removeAll();
    EXPECT_EQ(textures->getTextureForKey(dir.file("a.png")), nullptr);
    EXPECT_EQ(held->width(), 3);
}

// The atlas loader asks for its texture by full path, a screen by its short name through the
// search path: both must get the one texture, decoded once.
TEST_F(Atlas, OneTexturePerFileWhateverNameReachesIt) {
    writeTexture("pack.png");
    eng::FileUtils* files = eng::FileUtils::getInstance();
    // The search paths belong to a singleton that other tests share, so they are copied before
    // being replaced and put back at the end.
    const std::vector<std::string> searchPaths = files->getSearchPaths();
    files->setSearchPaths({dir.file("")});
    ASSERT_TRUE(dir.write("pack.plist", plist(kGoodFrames)));
    ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile(dir.file("pack.plist")));
    eng::TextureCache* textures = eng::TextureCache::getInstance();
    // Loading the atlas has put exactly one texture in the cache; the other names below must find
    // that one and add none.
    ASSERT_EQ(textures->size(), 1u);
    eng::Texture* atlas =
        SpriteFrameCache::getInstance()->getSpriteFrameByName("block00.png")->getTexture();
    // The short name, the full path, the path with an extra "./", and the folder joined to the
    // name by a slash. Keyed by the raw text, these would be separate entries and separate
    // decodes.
    for (const std::string& name : {std::string("pack.png"), dir.file("pack.png"),
                                    dir.file("./pack.png"), dir.file("") + "/pack.png"}) {
        EXPECT_EQ(textures->addImage(name), atlas) << name;
        EXPECT_EQ(textures->getTextureForKey(name), atlas) << name;
    }
    EXPECT_EQ(textures->size(), 1u);
    // Dropped by one of its names, it is gone by all of them and loads afresh.
    textures->removeTextureForKey("pack.png");
    EXPECT_EQ(textures->getTextureForKey(dir.file("pack.png")), nullptr);
    EXPECT_EQ(textures->size(), 0u);
    EXPECT_NE(textures->addImage(dir.file("pack.png")), nullptr);
    files->setSearchPaths(searchPaths);
}

// Once a device holds its copy the memory copy of a file's texture goes; the pixels come
// back from the file when asked, and a texture made in memory keeps its own.
TEST_F(Atlas, AFilesPixelsMayBeDroppedAndReadAgain) {
    writeTexture("a.png", 3, 5);
    eng::Texture* a = eng::TextureCache::getInstance()->addImage(dir.file("a.png"));
    ASSERT_NE(a, nullptr);
    // A copy, not a reference, so it is still there to compare with once the texture has let go of
    // its own pixels.
    const std::vector<std::uint8_t> before = a->pixels();
    ASSERT_TRUE(a->dropPixels());
    EXPECT_FALSE(a->hasPixelsInMemory());
    // With nothing in memory, this value can only have come from the file.
    EXPECT_EQ(a->pixelAt(2, 4), (std::uint32_t(32) << 24) | (std::uint32_t(64) << 16) | 255u);
    EXPECT_EQ(a->pixels(), before);

    // A file replaced by one of another size gives nothing rather than wrong pixels.
    ASSERT_TRUE(a->dropPixels());
    // The file changes while the texture holds no pixels, so the next read goes to disk and meets
    // 4x4 where 3x5 is expected.
    writeTexture("a.png", 4, 4);
    EXPECT_TRUE(a->pixels().empty());
    // A single pixel asked for without any data reads as 0, transparent black.
    EXPECT_EQ(a->pixelAt(0, 0), 0u);

    eng::Texture* made = eng::Texture::createWithRgba(1, 1, {1, 2, 3, 4});
    ASSERT_NE(made, nullptr);
    // There is no file to read these pixels back from, so the drop is refused and they stay.
    EXPECT_FALSE(made->dropPixels());
    EXPECT_EQ(made->pixelAt(0, 0), 0x01020304u);
}

TEST_F(Atlas, WebpImagesLoadLikePngs) {
    // A lossless 2x2 WebP: red, green / blue, half-transparent white.
    const unsigned char webp[] = {
        0x52, 0x49, 0x46, 0x46, 0x30, 0x00, 0x00, 0x00, 0x57, 0x45, 0x42, 0x50, 0x56, 0x50,
        0x38, 0x4c, 0x23, 0x00, 0x00, 0x00, 0x2f, 0x01, 0x40, 0x00, 0x10, 0x1f, 0x20, 0x10,
        0x48, 0xde, 0x1f, 0x3a, 0x8d, 0xf9, 0x17, 0x10, 0x14, 0xfc, 0x1f, 0x9d, 0x80, 0xa0,
        0xe8, 0xba, 0xe5, 0x22, 0x66, 0x0f, 0xc2, 0x0d, 0x18, 0x22, 0xfa, 0x1f, 0x02, 0x00};
    // The byte count is given because the data contains zeros; sizeof works here as webp is an
    // array and not a pointer.
    ASSERT_TRUE(
        dir.write("tile.webp", std::string(reinterpret_cast<const char*>(webp), sizeof webp)));
    eng::Texture* t = eng::TextureCache::getInstance()->addImage(dir.file("tile.webp"));
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->width(), 2);
    ASSERT_EQ(t->height(), 2);
    EXPECT_EQ(t->pixelAt(0, 0), 0xFF0000FFu);
    EXPECT_EQ(t->pixelAt(1, 0), 0x00FF00FFu);
    EXPECT_EQ(t->pixelAt(0, 1), 0x0000FFFFu);
    // Colour stays at full FF beside alpha 80, so the channels are not multiplied by alpha on
    // loading.
    EXPECT_EQ(t->pixelAt(1, 1), 0xFFFFFF80u);
    eng::Sprite* s = eng::Sprite::create(dir.file("tile.webp"));
    ASSERT_NE(s, nullptr);
    // A sprite made from a whole image takes its size from the texture, one unit for each pixel.
    EXPECT_EQ(s->getContentSize(), eng::Size(2, 2));

    // Cut short, it is refused like a broken PNG.
    ASSERT_TRUE(
        dir.write("cut.webp", std::string(reinterpret_cast<const char*>(webp), sizeof webp / 2)));
    testing::internal::CaptureStderr();
    EXPECT_EQ(eng::Sprite::create(dir.file("cut.webp")), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cut.webp"), std::string::npos);
}

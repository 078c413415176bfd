// The atlas the content build ships: it loads whole, and every frame (the packer turns many
// of them) comes out on screen exactly as the upright picture stored in the sheet.
#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "engine/asset/FileUtils.h"
#include "engine/asset/SpriteFrame.h"
#include "engine/asset/Texture.h"
#include "engine/render/sdl/SdlRenderDevice.h"
#include "engine/scene/Sprite.h"

namespace {

class ShippedAtlas : public rt::CacheReset {};

}  // namespace

TEST_F(ShippedAtlas, EveryFrameDrawsAsItsStoredPicture) {
    std::string plist = std::string(TC_TEST_ASSET_DIR) + "/pack.plist";
    if (!eng::FileUtils::getInstance()->isFileExist(plist))
        GTEST_SKIP() << "content not built (target tc_content)";
    bool ok = false;
    std::vector<std::uint8_t> bytes = eng::FileUtils::getInstance()->getDataFromFile(plist, &ok);
    ASSERT_TRUE(ok);
    eng::AtlasDescription atlas;
    std::string error;
    ASSERT_TRUE(
        eng::SpriteFrameCache::parseAtlas(std::string(bytes.begin(), bytes.end()), atlas, error))
        << error;
    ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plist));
    EXPECT_EQ(eng::SpriteFrameCache::getInstance()->size(), atlas.frames.size());

    int rotated = 0;
    for (const eng::AtlasFrameEntry& entry : atlas.frames) {
        eng::SpriteFrame* frame =
            eng::SpriteFrameCache::getInstance()->getSpriteFrameByName(entry.name);
        ASSERT_NE(frame, nullptr) << entry.name;
        eng::Texture* tex = frame->getTexture();
        tex->setSmooth(false);
        rotated += frame->isRotated() ? 1 : 0;
        int w = int(entry.rect.size.width), h = int(entry.rect.size.height);
        int x0 = int(entry.rect.origin.x), y0 = int(entry.rect.origin.y);

        // Drawn alone at one pixel per unit, untrimmed box = the canvas.
        eng::Sprite* sprite = eng::Sprite::createWithSpriteFrame(frame);
        eng::Size box = sprite->getContentSize();
        rt::Canvas canvas(int(box.width), int(box.height));
        ASSERT_TRUE(canvas.ok()) << entry.name;
        rt::TestView view(box.width, box.height);
        view.setDesignResolutionSize(box.width, box.height, eng::ResolutionPolicy::ExactFit);
        eng::SdlRenderDevice device(canvas.renderer(), &view);
        device.beginFrame({0, 0, 0, 0});
        eng::Vertex v[4];
        sprite->computeQuad(eng::AffineTransform::identity(), v);
        const int idx[6] = {0, 1, 2, 2, 1, 3};
        device.drawTriangles(tex, eng::BlendMode::Alpha, v, 4, idx, 6);
        device.endFrame();

        // The trimmed picture's top-left in the canvas (trim offset is +y up).
        int left = int(std::lround((box.width - w) / 2 + entry.offset.x));
        int top = int(std::lround((box.height - h) / 2 - entry.offset.y));
        int bad = 0;
        for (int r = 0; r < h && bad < 5; ++r)
            for (int c = 0; c < w && bad < 5; ++c) {
                // Upright (c, r) is stored at (x0 + h-1-r, y0 + c) in a turned frame.
                std::uint32_t p = frame->isRotated() ? tex->pixelAt(x0 + h - 1 - r, y0 + c)
                                                     : tex->pixelAt(x0 + c, y0 + r);
                int a = int(p & 0xFF);
                rt::Rgba expected{std::uint8_t(((p >> 24) & 0xFF) * a / 255),
                                  std::uint8_t(((p >> 16) & 0xFF) * a / 255),
                                  std::uint8_t(((p >> 8) & 0xFF) * a / 255), std::uint8_t(a)};
                rt::Rgba got = canvas.at(left + c, top + r);
                if (!rt::near(got, expected, 3)) {
                    ++bad;
                    ADD_FAILURE() << entry.name << " at " << c << "," << r << ": " << got
                                  << " instead of " << expected;
                }
            }
    }
    // The packer turns frames to fit; this test is only worth its time if some are.
    EXPECT_GT(rotated, 0);
}

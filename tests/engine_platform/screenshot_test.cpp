// Screenshots of the headless platform: written, decodable, and what the scene shows; a few
// golden pictures of showcase-like scenes; and the image comparison the goldens rely on.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "TestApp.h"
#include "engine/asset/Texture.h"
#include "engine/scene/ColorLayer.h"
#include "engine/scene/Label.h"
#include "engine/scene/NineSliceSprite.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatch.h"
#include "tests/harness/HarnessTest.h"

namespace eng::test {
namespace {

// Boots scenes on the headless platform, saves what they show as PNG files, and checks those by
// single pixels or against golden pictures; the last cases feed the comparison itself with small
// buffers and missing paths. The scenes are built from code-drawn tiles and fixed positions, so a
// changed number here changes the goldens too. This helper packs a pixel as red, green, blue,
// alpha from the highest byte down, so opaque red is 0xFF0000FF. It checks no bounds: x and
// yFromTop must lie inside the image.
std::uint32_t pixel(const std::vector<std::uint8_t>& rgba, int width, int x, int yFromTop) {
    const std::uint8_t* p = &rgba[(std::size_t(yFromTop) * width + x) * 4];
    return (std::uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// A 64 x 64 tile: a coloured face with a darker 6-pixel rim, drawn in code so the goldens do
// not depend on the game's art.
Texture* makeTileTexture(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> rgba(64 * 64 * 4);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Columns and rows 0 to 5 and 58 to 63 form the rim, six pixels on every side.
            bool rim = x < 6 || y < 6 || x >= 58 || y >= 58;
            std::uint8_t* p = &rgba[(std::size_t(y) * 64 + x) * 4];
            // Integer halving drops any remainder: 240 becomes 120, and 75 would become 37.
            p[0] = rim ? r / 2 : r;
            p[1] = rim ? g / 2 : g;
            p[2] = rim ? b / 2 : b;
            p[3] = 255;
        }
    }
    return Texture::createWithRgba(64, 64, std::move(rgba));
}

class ScreenshotTest : public HarnessTest {};

TEST_F(ScreenshotTest, WritesAPngOfWhatTheSceneShows) {
    Scene* scene = Scene::create();
    scene->addChild(ColorLayer::create(Color4B{0, 0, 255, 255}));
    Sprite* box = Sprite::create();
    box->setTextureRect(Rect(0, 0, 100, 100));
    box->setColor(Color3B{255, 0, 0});
    // The box spans x 50 to 150 and y 650 to 750 in design units, which is rows 50 to 150 of the
    // 800-row image.
    box->setPosition(100, 700);  // centred 100 units from the left, 100 from the top
    scene->addChild(box);
    ASSERT_TRUE(harness().bootScene(scene));

    const std::string path = Harness::outputPath("platform/plain.png");
    // A picture left by an earlier run must not let this one pass.
    std::filesystem::remove(path);
    ASSERT_TRUE(harness().screenshot(path));
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    ASSERT_TRUE(loadImageRgba(path, w, h, rgba));
    ASSERT_EQ(w, 480);
    ASSERT_EQ(h, 800);
    EXPECT_EQ(pixel(rgba, w, 100, 100), 0xFF0000FFu);  // the red box, y up in design units
    // Row 700 is where the box would appear if the image were written upside down.
    EXPECT_EQ(pixel(rgba, w, 100, 700), 0x0000FFFFu);  // the blue background below it
    EXPECT_EQ(pixel(rgba, w, 400, 100), 0x0000FFFFu);
}

TEST_F(ScreenshotTest, FailsCleanlyWhereNothingCanBeWritten) {
    ASSERT_TRUE(harness().bootScene(Scene::create()));
    // The folders on the way to the file do not exist, and the failure must come back as false.
    EXPECT_FALSE(harness().screenshot("/nonexistent-folder/deeper/shot.png"));
}

// Layers, sprites, a batch, a nine-slice panel and labels in three scripts.
Scene* makeShowcaseLikeScene() {
    Scene* scene = Scene::create();
    scene->addChild(ColorLayer::create(Color4B{24, 32, 56, 255}));
    ColorLayer* band = ColorLayer::create(Color4B{60, 90, 160, 255}, 480, 120);
    band->setPosition(0, 640);
    scene->addChild(band);

    Texture* orange = makeTileTexture(240, 150, 40);
    Texture* green = makeTileTexture(70, 200, 110);
    SpriteBatch* batch = SpriteBatch::createWithTexture(orange, 12);
    for (int i = 0; i < 12; ++i) {
        Sprite* cell = Sprite::createWithTexture(orange);
        // Scales the 64-pixel tile to 38 units, the same as the spacing below, so neighbouring
        // cells touch without a gap.
        cell->setScale(38.0f / 64.0f);
        // Six columns and two rows, by remainder and integer division: i = 7 lands in column 1,
        // row 1, at (183, 338). Column centres run from 145 to 335, which centres the block on x =
        // 240.
        cell->setPosition(38.0f * (i % 6) + 145, 38.0f * (i / 6) + 300);
        batch->addChild(cell);
    }
    scene->addChild(batch);

    Sprite* turned = Sprite::createWithTexture(green);
    turned->setPosition(100, 200);
    turned->setRotation(30);
    // With uneven scaling as well as a turn, the order in which the two are applied shows in the
    // picture.
    turned->setScale(1.2f, 0.8f);
    scene->addChild(turned);
    Sprite* faded = Sprite::createWithTexture(green);
    faded->setPosition(380, 200);
    faded->setOpacity(128);
    scene->addChild(faded);

    // The middle slice runs from 8 to 56, leaving 8-pixel borders that hold the whole 6-pixel rim,
    // so stretching the panel does not thicken it.
    NineSliceSprite* panel = NineSliceSprite::createWithSpriteFrame(
        SpriteFrame::createWithTexture(makeTileTexture(200, 200, 220)), Rect(8, 8, 48, 48));
    panel->setContentSize(Size(360, 110));
    panel->setPosition(240, 480);
    scene->addChild(panel);

    const char* texts[] = {"Tilecrafter", "타일크래프터", "Плиткодел"};
    for (int i = 0; i < 3; ++i) {
        Label* label = Label::createWithSystemFont(texts[i], "", 30);
        // The three lines sit at y 740, 700 and 660.
        label->setPosition(240, 740 - 40.0f * i);
        label->setTextColor(Color4B{255, 255, 255, 255});
        scene->addChild(label);
    }
    // The 300 x 80 text box shares its centre with the 360 x 110 panel, leaving 30 units free at
    // each side and 15 above and below.
    Label* caption = Label::createWithSystemFont("Trò chơi xếp hình", "", 24, Size(300, 80),
                                                 TextHAlignment::Center, TextVAlignment::Center);
    caption->setTextColor(Color4B{20, 20, 40, 255});
    caption->setPosition(240, 480);
    scene->addChild(caption);
    return scene;
}

TEST_F(ScreenshotTest, ShowcaseLikeSceneMatchesItsGolden) {
    ASSERT_TRUE(harness().bootScene(makeShowcaseLikeScene()));
    EXPECT_TRUE(goldenMatch(harness(), "platform_showcase.png"));
}

TEST_F(ScreenshotTest, StretchedViewMatchesItsGolden) {
    // The same scene on a wide, short surface: exact fit squeezes it without cropping.
    RecordingDelegate app;
    app.firstScene = makeShowcaseLikeScene();
    ASSERT_TRUE(harness().boot(app));
    // Scales become 400 / 480 across and 400 / 800 down, so shapes are distorted and the picture
    // needs a golden of its own.
    harness().resize(400, 400);
    harness().step(1);
    EXPECT_TRUE(goldenMatch(harness(), "platform_showcase_square.png"));
}

TEST(ImageComparison, ToleratesRoundingButNotAMovedPicture) {
    const int w = 10, h = 10;
    std::vector<std::uint8_t> golden(w * h * 4, 100);
    std::vector<std::uint8_t> actual = golden;
    actual[0] = 110;  // one channel off by a little: rounding
    // A channel may differ by up to 16 before its pixel counts as different, and no share of
    // differing pixels is allowed; the 10 above stays within that.
    ImageTolerance tolerance{16, 0.0};
    EXPECT_TRUE(compareImages(w, h, actual, w, h, golden, tolerance).match);

    // Index 4 is the red of the second pixel, now 100 off. The first pixel is still 10 off but
    // does not count, hence one differing pixel.
    actual[4] = 200;  // one pixel really different
    ImageComparison one = compareImages(w, h, actual, w, h, golden, tolerance);
    EXPECT_FALSE(one.match);
    EXPECT_EQ(one.differingPixels, 1);
    EXPECT_EQ(one.maxChannelDelta, 100);
    EXPECT_FALSE(one.message.empty());
    // One pixel of 100 is a share of 0.01, and a share equal to the limit still passes.
    EXPECT_TRUE(compareImages(w, h, actual, w, h, golden, ImageTolerance{16, 0.01}).match);

    // The golden claims 11 rows while its buffer holds 10, so the sizes have to be compared before
    // any pixels are.
    ImageComparison sized = compareImages(w, h, actual, w, h + 1, golden, tolerance);
    EXPECT_FALSE(sized.match);
    EXPECT_NE(sized.message.find("size"), std::string::npos);
    // The stated sizes agree here, but the buffer is one pixel short: 396 bytes where 10 x 10
    // needs 400.
    std::vector<std::uint8_t> shortBuffer(golden.begin(), golden.end() - 4);
    EXPECT_FALSE(compareImages(w, h, shortBuffer, w, h, golden, tolerance).match);
}

TEST(ImageComparison, MissingFilesFailWithTheReason) {
    ImageComparison r = compareWithGolden("/nonexistent/actual.png", "/nonexistent/golden.png");
    EXPECT_FALSE(r.match);
    // Neither file exists; the message must at least name the actual picture.
    EXPECT_NE(r.message.find("/nonexistent/actual.png"), std::string::npos);
}

}  // namespace
}  // namespace eng::test

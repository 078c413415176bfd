// A small scene drawn the way a frame is drawn (node tree -> draw list -> SDL device on a
// software surface): spot checks of what must be where, and the whole frame against a saved
// screenshot with a tolerance. TC_UPDATE_GOLDEN=1 rewrites the saved screenshot on purpose.
#include <gtest/gtest.h>

#include <cstdlib>

#include "RenderTestSupport.h"
#include "engine/asset/Texture.h"
#include "engine/render/Renderer.h"
#include "engine/render/sdl/SdlRenderDevice.h"
#include "engine/scene/Label.h"
#include "engine/scene/NineSliceSprite.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatch.h"
#include "engine/text/TextLayout.h"
#include "tests/harness/Harness.h"

namespace {

const rt::Rgba kRed{220, 30, 30, 255}, kGreen{30, 200, 60, 255}, kBlue{40, 60, 230, 255};
const rt::Rgba kCorner[4] = {
    {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
const rt::Rgba kWhite{255, 255, 255, 255}, kBack{30, 40, 50, 255};

// 64x64 sheet: red 16x16 at (0,0); green 16x8 at (16,0); blue 24x8 stored turned at (0,16)
// (8x24 there); a 12x12 panel at (32,0) with coloured 4x4 corners and a white rest.
rt::Rgba sheetPixel(int x, int y) {
    if (x < 16 && y < 16) return kRed;
    if (x >= 16 && x < 32 && y < 8) return kGreen;
    if (x < 8 && y >= 16 && y < 40) return kBlue;
    if (x >= 32 && x < 44 && y < 12) {
        int px = x - 32, py = y;
        bool left = px < 4, right = px >= 8, top = py < 4, bottom = py >= 8;
        if (top && left) return kCorner[0];
        if (top && right) return kCorner[1];
        if (bottom && left) return kCorner[2];
        if (bottom && right) return kCorner[3];
        return kWhite;
    }
    return {0, 0, 0, 0};
}

const char* kPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
  <key>frames</key>
  <dict>
    <key>red.png</key>
    <dict><key>frame</key><string>{{0,0},{16,16}}</string><key>offset</key><string>{0,0}</string>
      <key>rotated</key><false/><key>sourceSize</key><string>{16,16}</string></dict>
    <key>green_trim.png</key>
    <dict><key>frame</key><string>{{16,0},{16,8}}</string><key>offset</key><string>{4,-4}</string>
      <key>rotated</key><false/><key>sourceColorRect</key><string>{{12,16},{16,8}}</string>
      <key>sourceSize</key><string>{32,32}</string></dict>
    <key>ui/blue_rot.png</key>
    <dict><key>frame</key><string>{{0,16},{24,8}}</string><key>offset</key><string>{0,0}</string>
      <key>rotated</key><true/><key>sourceSize</key><string>{24,8}</string></dict>
    <key>panel.png</key>
    <dict><key>frame</key><string>{{32,0},{12,12}}</string><key>offset</key><string>{0,0}</string>
      <key>rotated</key><false/><key>sourceSize</key><string>{12,12}</string></dict>
  </dict>
  <key>metadata</key>
  <dict><key>format</key><integer>2</integer><key>size</key><string>{64,64}</string>
    <key>textureFileName</key><string>sheet.png</string></dict>
</dict>
</plist>
)";

class SceneShot : public rt::CacheReset {};

}  // namespace

TEST_F(SceneShot, SmallSceneLooksAsExpected) {
    if (!eng::TextLayout::getInstance()->isAvailable()) GTEST_SKIP() << "no Noto font installed";
    rt::TempDir dir;
    rt::writePng(dir.file("sheet.png"), 64, 64, sheetPixel);
    ASSERT_TRUE(dir.write("sheet.plist", kPlist));
    ASSERT_TRUE(
        eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(dir.file("sheet.plist")));

    eng::RefPtr<eng::Node> root = eng::Node::create();
    eng::Sprite* back = eng::Sprite::create();
    back->setTextureRect(eng::Rect(0, 0, 480, 800));
    back->setColor({kBack.r, kBack.g, kBack.b});
    back->setPosition(240, 400);
    root->addChild(back, -1);

    eng::SpriteFrame* red = eng::SpriteFrameCache::getInstance()->getSpriteFrameByName("red.png");
    eng::SpriteBatch* batch = eng::SpriteBatch::createWithTexture(red->getTexture(), 8);
    root->addChild(batch);
    for (float x : {100.0f, 140.0f}) {
        eng::Sprite* s = eng::Sprite::createWithSpriteFrameName("red.png");
        s->setPosition(x, 700);
        batch->addChild(s);
    }
    eng::Sprite* green = eng::Sprite::createWithSpriteFrameName("green_trim.png");
    green->setPosition(240, 600);
    green->setScale(2);
    batch->addChild(green);
    eng::Sprite* blue = eng::Sprite::createWithSpriteFrameName("ui/blue_rot.png");
    blue->setPosition(380, 600);
    blue->setScale(2);
    batch->addChild(blue);

    eng::NineSliceSprite* panel =
        eng::NineSliceSprite::createWithSpriteFrameName("panel.png", eng::Rect(4, 4, 4, 4));
    panel->setContentSize(eng::Size(200, 100));
    panel->setPosition(240, 400);
    root->addChild(panel);

    eng::Label* label = eng::Label::createWithSystemFont("Tilecrafter 타일 ไทย", "", 32);
    label->setTextColor({255, 230, 0, 255});
    label->setPosition(240, 200);
    root->addChild(label);

    rt::Canvas canvas(240, 400);
    ASSERT_TRUE(canvas.ok());
    rt::TestView view(240, 400);
    eng::SdlRenderDevice device(canvas.renderer(), &view);
    eng::Renderer renderer;
    renderer.beginFrame({0, 0, 0, 255});
    root->visit(renderer, eng::AffineTransform::identity(), 255, eng::Color3B::white());
    renderer.endFrame(device);

    // The background, the atlas (batch and panel share its texture, so they merge), the label.
    EXPECT_EQ(device.drawCallsLastFrame(), 3);
    auto at = [&](float dx, float dy) { return canvas.at(int(dx / 2), int((800 - dy) / 2)); };
    EXPECT_EQ(at(20, 20), kBack);
    EXPECT_EQ(at(100, 700), kRed);
    EXPECT_EQ(at(120, 700), kBack);
    // The trimmed green part spans x 232..264, y 584..600 at this scale and offset.
    EXPECT_EQ(at(248, 590), kGreen);
    EXPECT_EQ(at(220, 590), kBack);
    EXPECT_EQ(at(248, 610), kBack);
    // The turned blue frame shows upright: 48 wide, 16 tall around (380, 600).
    EXPECT_EQ(at(400, 600), kBlue);
    EXPECT_EQ(at(380, 618), kBack);
    // Panel: white middle, corners keep 4 units (2 pixels here) in their colours.
    EXPECT_EQ(at(240, 400), kWhite);
    EXPECT_EQ(at(142, 448), kCorner[0]);
    EXPECT_EQ(at(338, 448), kCorner[1]);
    EXPECT_EQ(at(142, 352), kCorner[2]);
    EXPECT_EQ(at(338, 352), kCorner[3]);
    // Label: yellow ink inside its box and nowhere else below the panel (whose corner is
    // yellow too).
    // Grown by one screen pixel: a pixel the box edge cuts counts for either side.
    eng::Rect box = label->getBoundingBox();
    box = eng::Rect(box.origin.x - 2, box.origin.y - 2, box.size.width + 4, box.size.height + 4);
    int inside = 0, outside = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 240; ++x) {
            rt::Rgba c = canvas.at(x, y);
            if (!(c.r > 150 && c.g > 130 && c.b < 60)) continue;
            eng::Vec2 d(x * 2.0f + 1, 800 - (y * 2.0f + 1));
            if (d.y > 300) continue;
            (box.containsPoint(d) ? inside : outside)++;
        }
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);

    // The whole frame against the saved screenshot; glyph edges may differ by a little
    // between font builds, shapes may not.
    std::string shot = dir.file("scene.png");
    ASSERT_TRUE(device.saveScreenshotPng(shot));
    eng::test::ImageComparison match = eng::test::compareWithGolden(
        shot, eng::test::Harness::goldenPath("engine_scene.png"), {24, 0.001});
    EXPECT_TRUE(match.match) << match.message;
}

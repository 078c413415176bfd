/*
 * Draws an atlas in code and builds from it the puzzle-shaped scene that the benchmarks measure.
 * The same generated pixels take two routes: into a texture whose named frames go into the shared
 * SpriteFrameCache, or into a PNG with a plist on disk for loading tests. PuzzleApp joins the
 * first route together: it sets the view, registers the frames, then runs the scene. That order
 * matters, because the layer finds its sprites and the batch texture by frame name while it
 * initialises.
 */
#include "PuzzleScene.h"

#include <cstdio>
#include <string>
#include <vector>

#include "engine/action/ActionInterval.h"
#include "engine/asset/FileUtils.h"
#include "engine/asset/Image.h"
#include "engine/asset/SpriteFrame.h"
#include "engine/asset/SpriteFrameCache.h"
#include "engine/asset/Texture.h"
#include "engine/render/View.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatch.h"

using namespace eng;

namespace bench {

namespace {

// Side of the square atlas in pixels, holding 16 x 16 cells of 64. The plist text in
// writeAtlasFiles spells out 1024 and the 16-column layout itself, so a change here has to be made
// there too.
constexpr int kAtlasSide = 1024;

// Flat shapes with soft edges, roughly what rasterised game art compresses and decodes like.
std::vector<std::uint8_t> atlasPixels() {
    std::vector<std::uint8_t> rgba(std::size_t(kAtlasSide) * kAtlasSide * 4);
    for (int y = 0; y < kAtlasSide; ++y) {
        for (int x = 0; x < kAtlasSide; ++x) {
            std::uint8_t* p = &rgba[(std::size_t(y) * kAtlasSide + x) * 4];
            // Position within a 64-pixel cell, and a cell number that runs down the columns. For x
            // = 138, y = 70: cx = 10, cy = 6 and cell = 2 * 16 + 1 = 33.
            int cx = x % 64, cy = y % 64, cell = (x / 64) * 16 + (y / 64);
            bool rim = cx < 4 || cy < 4 || cx >= 60 || cy >= 60;
            // The mask wraps each channel into a byte, so neighbouring cells get different
            // colours, with green and blue also graded across the cell. Cell 33 at cx = 10, cy = 6
            // gives 1221 & 255 = 197 red, 3013 & 255 = 197 green and 441 & 255 = 185 blue.
            p[0] = std::uint8_t(rim ? 40 : (cell * 37) & 255);
            p[1] = std::uint8_t(rim ? 40 : (cell * 91 + cx) & 255);
            p[2] = std::uint8_t(rim ? 60 : (cell * 13 + cy * 2) & 255);
            // Only the first row and column of a cell are transparent; the rest of the 4-pixel rim
            // is opaque.
            p[3] = std::uint8_t(cx == 0 || cy == 0 ? 0 : 255);
        }
    }
    return rgba;
}

void addFrame(Texture* texture, const char* name, const Rect& rect) {
    SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::create(texture, rect), name);
}

Sprite* sprite(const char* frame, float x, float y) {
    Sprite* s = Sprite::createWithSpriteFrameName(frame);
    s->setPosition(x, y);
    return s;
}

class PuzzleLayer : public Layer {
public:
    PuzzleLayer() = default;
    bool init() override {
        if (!Layer::init()) return false;
        // The frame has to be registered by now, since its texture is used straight away. Taking
        // the texture from the frame gives both batches the one their sprites are cut from.
        SpriteFrame* bgFrame = SpriteFrameCache::getInstance()->getSpriteFrameByName("bg.png");
        Texture* atlas = bgFrame->getTexture();
        addChild(sprite("bg.png", 240, 400));

        // The grid: one batch of 204 cells.
        SpriteBatch* grid = SpriteBatch::createWithTexture(atlas, 204);
        // 17 rows of 12 fill the batch's 204 places, from (31, 19) to (449, 627) at the 38-pixel
        // size of the grid frame.
        for (int r = 0; r < 17; ++r)
            for (int c = 0; c < 12; ++c)
                grid->addChild(sprite("grid.png", 38.0f * c + 31, 38.0f * r + 19));
        addChild(grid);

        // Hidden outline bars, kept in the tree as the screen keeps them.
        for (int i = 0; i < 300; ++i) {
            Sprite* bar = sprite("bar.png", -400, -400);
            bar->setVisible(false);
            addChild(bar, 1);
        }

        // Pieces with shadows: each a node holding up to 10 cells.
        for (int p = 0; p < 11; ++p) {
            char name[16];
            std::snprintf(name, sizeof name, "block%02d.png", p);
            // Runs twice per piece, with shadow 1 and then 0. The shadow copy is shifted by +4 in
            // x and -4 in y and has z-order 2 against 3, so every shadow lies under every piece,
            // not just under its own.
            for (int shadow = 1; shadow >= 0; --shadow) {
                Node* piece = Node::create();
                piece->setPosition(40.0f + 38 * (p % 6) + shadow * 4,
                                   120.0f + 90 * (p / 6) - shadow * 4);
                // Between 4 and 10 cells: piece 6 gets 10, and piece 7 starts again at 4.
                int cells = 4 + p % 7;
                for (int k = 0; k < cells; ++k) {
                    Sprite* cell = sprite(name, 19.0f * (k % 3), 19.0f * (k / 3));
                    // Half of the 38-pixel frame is 19, the spacing used above, so the cells of a
                    // piece touch without overlapping.
                    cell->setScale(0.5f);
                    if (shadow) {
                        cell->setColor(Color3B{0, 0, 0});
                        cell->setOpacity(100);
                    }
                    piece->addChild(cell);
                }
                addChild(piece, shadow ? 2 : 3);
                if (!shadow && p == 0) {
                    // The hint's blinking piece and one piece gliding back to its slot.
                    piece->runAction(RepeatForever::create(Blink::create(1.0f, 2)));
                } else if (!shadow && p == 1) {
                    // The two moves cancel out, so the piece is back where it began after each
                    // second and does not drift however long the benchmark runs. Its shadow has no
                    // action and stays put.
                    piece->runAction(RepeatForever::create(Sequence::create(
                        MoveBy::create(0.5f, Vec2(30, 0)), MoveBy::create(0.5f, Vec2(-30, 0)))));
                }
            }
        }

        // Buttons and digits.
        SpriteBatch* digits = SpriteBatch::createWithTexture(atlas, 12);
        for (int i = 0; i < 12; ++i) digits->addChild(sprite("digit.png", 300.0f + 14 * i, 770));
        addChild(digits, 4);
        for (int i = 0; i < 8; ++i) addChild(sprite("button.png", 40.0f + 56 * i, 730), 4);

        Label* stage = Label::createWithSystemFont("Stage 128", "", 24);
        stage->setPosition(120, 770);
        addChild(stage, 5);
        Label* mode = Label::createWithSystemFont("클래식", "", 20);
        mode->setPosition(240, 770);
        addChild(mode, 5);

        scheduleUpdate();
        schedule([this](float) { ++clearChecks_; }, 1.0f, "clear-check");
        return true;
    }
    void update(float dt) override { elapsed_ += dt; }

private:
    float elapsed_ = 0;
    int clearChecks_ = 0;
};

}  // namespace

void addPuzzleAtlasFrames() {
    // One texture backs every frame. The background takes the left 480 pixels and the small frames
    // start at x = 512, cut without regard to the 64-pixel pattern underneath.
    Texture* atlas = Texture::createWithRgba(kAtlasSide, kAtlasSide, atlasPixels());
    addFrame(atlas, "bg.png", Rect(0, 0, 480, 800));
    addFrame(atlas, "grid.png", Rect(512, 0, 38, 38));
    addFrame(atlas, "bar.png", Rect(512, 64, 38, 4));
    addFrame(atlas, "digit.png", Rect(576, 0, 14, 20));
    addFrame(atlas, "button.png", Rect(640, 0, 50, 50));
    for (int p = 0; p < 11; ++p) {
        char name[16];
        std::snprintf(name, sizeof name, "block%02d.png", p);
        // Eight blocks to a row, 40 pixels apart for a 38-pixel frame, which leaves a 2-pixel gap;
        // block08 starts the second row at (512, 168). The names must match those PuzzleLayer
        // formats.
        addFrame(atlas, name, Rect(512.0f + 40 * (p % 8), 128.0f + 40 * (p / 8), 38, 38));
    }
}

Scene* makePuzzleScene() {
    Scene* scene = Scene::create();
    scene->addChild(createAutoreleased<PuzzleLayer>());
    return scene;
}

bool writeAtlasFiles(const std::string& folder, const std::string& stem) {
    // The names are joined without a separator, so `folder` has to end with one. The plist is
    // written only after the PNG has succeeded.
    if (!Image::savePng(folder + stem + ".png", kAtlasSide, kAtlasSide, atlasPixels()))
        return false;
    std::string plist =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        "<key>frames</key>\n<dict>\n";
    for (int i = 0; i < 256; ++i) {
        // The longest entry, with both coordinates at 960, is 195 characters, so it fits; longer
        // text here would be cut off by snprintf and break the plist.
        char entry[256];
        // Frames are numbered along the rows, unlike the cells in atlasPixels: f037 is column 5,
        // row 2, at {320,128}.
        std::snprintf(entry, sizeof entry,
                      "<key>f%03d.png</key><dict><key>frame</key><string>{{%d,%d},{64,64}}</string>"
                      "<key>offset</key><string>{0,0}</string><key>rotated</key><false/>"
                      "<key>sourceSize</key><string>{64,64}</string></dict>\n",
                      i, (i % 16) * 64, (i / 16) * 64);
        plist += entry;
    }
    plist +=
        "</dict>\n<key>metadata</key><dict><key>format</key><integer>2</integer>"
        "<key>size</key><string>{1024,1024}</string><key>textureFileName</key><string>" +
        stem + ".png</string></dict>\n</dict>\n</plist>\n";
    return FileUtils::writeFileAtomically(folder + stem + ".plist", plist);
}

bool PuzzleApp::applicationDidFinishLaunching() {
    eng::Director* director = eng::Director::getInstance();
    eng::View* view = eng::View::create("tilecrafter");
    // Without a view nothing else is set up: no frames are registered and no scene runs.
    if (!view) return false;
    director->setView(view);
    view->setDesignResolutionSize(480, 800, eng::ResolutionPolicy::ExactFit);
    // Must come before makePuzzleScene, whose layer looks these names up as it is built.
    addPuzzleAtlasFrames();
    director->runWithScene(makePuzzleScene());
    return true;
}

}  // namespace bench

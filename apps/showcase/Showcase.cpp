/*
 * Shows one 480 x 800 screen that exercises the engine's labels, sprites, actions, menu, sound and
 * input. ShowcaseApp sets up the view, design size and sprite frames first, because ShowcaseLayer
 * looks its frames up by name while building itself in init(). After that, events drive the layer:
 * a touch updates the status line, then either drags the tile, with dragId_ naming the finger that
 * holds it, or moves the marker with a burst and a sound. playShowcaseFrame drives the same screen
 * by frame number, through the headless platform's touches and keys.
 */
#include "Showcase.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/action/ActionEase.h"
#include "engine/action/ActionInstant.h"
#include "engine/action/ActionInterval.h"
#include "engine/action/Animate.h"
#include "engine/asset/FileUtils.h"
#include "engine/asset/SpriteFrame.h"
#include "engine/asset/SpriteFrameCache.h"
#include "engine/asset/Texture.h"
#include "engine/audio/AudioEngine.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerKeyboard.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/input/Touch.h"
#include "engine/render/View.h"
#include "engine/scene/ColorLayer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/NineSliceSprite.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatch.h"
#include "engine/text/TextLayout.h"
#include "platform/headless/HeadlessPlatform.h"

using namespace eng;

namespace showcase {

namespace {

constexpr const char* kAtlas = "showcase/showcase.plist";
constexpr const char* kTapSound = "showcase/tap.ogg";
constexpr float kCell = 38;
constexpr int kBoardColumns = 6, kBoardRows = 4;
// Six cells of 38 make 228, so the board runs from x 126 to 354 and is centred on 240, half the
// design width.
constexpr Vec2 kBoardOrigin{126, 190};  // bottom-left corner of the board
// Right of the board, which ends at x 354, so a tile at home never counts as being in a cell.
constexpr Vec2 kTileHome{410, 285};

// Does no range check, so callers pass cells that exist: (0, 0) gives (145, 209) and (5, 3) gives
// (335, 323).
Vec2 cellCentre(int column, int row) {
    return {kBoardOrigin.x + kCell * column + kCell / 2, kBoardOrigin.y + kCell * row + kCell / 2};
}

// Without the build's atlas (a build machine lacking rsvg-convert) the showcase still runs:
// the same frame names over plain coloured squares drawn here.
void addFallbackFrames() {
    struct Swatch {
        const char* name;
        std::uint8_t r, g, b;
        int size;
    };
    // The names must match those the layer asks for. The sparks grow from 8 to 30 pixels, so the
    // burst still spreads when it is made of plain squares.
    const Swatch swatches[] = {
        {"tile.png", 242, 154, 56, 64},    {"marker.png", 255, 79, 109, 64},
        {"panel.png", 233, 236, 247, 64},  {"star.png", 255, 225, 77, 64},
        {"spark0.png", 159, 240, 255, 8},  {"spark1.png", 159, 240, 255, 16},
        {"spark2.png", 159, 240, 255, 24}, {"spark3.png", 159, 240, 255, 30}};
    for (const Swatch& s : swatches) {
        // Four bytes a pixel: a 64-pixel square takes 64 * 64 * 4 = 16384 bytes. The cast comes
        // first so that the whole product is worked out in size_t.
        std::vector<std::uint8_t> rgba(std::size_t(s.size) * s.size * 4);
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = s.r, rgba[i + 1] = s.g, rgba[i + 2] = s.b, rgba[i + 3] = 255;
        }
        Texture* texture = Texture::createWithRgba(s.size, s.size, std::move(rgba));
        SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::createWithTexture(texture),
                                                        s.name);
    }
}

Label* makeLabel(const std::string& text, float size, Vec2 at,
                 Color4B color = {255, 255, 255, 255}) {
    Label* label = Label::createWithSystemFont(text, "", size);
    label->setPosition(at);
    label->setTextColor(color);
    return label;
}

class ShowcaseLayer : public Layer {
public:
    ShowcaseLayer() = default;
    static ShowcaseLayer* create() { return createAutoreleased<ShowcaseLayer>(); }

    // The backdrop goes in first because children of equal z-order are drawn in the order they
    // were added, and it is opaque. listen() and the clock come last: showTouch() and tick() use
    // status_ and clock_ without a null check, so buildStatus() must have run.
    bool init() override {
        if (!Layer::init()) return false;
        buildBackdrop();
        buildTitles();
        buildPanel();
        buildGameAtlasRow();
        buildBoard();
        buildActionRow();
        buildMenu();
        buildStatus();
        listen();
        schedule([this](float) { tick(); }, 1.0f, "clock");
        return true;
    }

private:
    void buildBackdrop() {
        addChild(ColorLayer::create(Color4B{18, 24, 44, 255}));
        // 510 + 290 is the design height of 800; the title at 770 and the names from 730 down to
        // 544 all fall in this range.
        ColorLayer* band = ColorLayer::create(Color4B{40, 62, 112, 255}, 480, 290);
        band->setPosition(0, 510);
        addChild(band);
    }

    void buildTitles() {
        addChild(makeLabel("Tilecrafter", 34, {240, 770}));
        const char* names[] = {"타일크래프터", "タイルクラフター", "瓦片工匠",         "Плиткодел",
                               "ไทล์คราฟเตอร์",  "टाइलक्राफ्टर",       "Trò chơi xếp hình"};
        float y = 730;
        for (const char* name : names) {
            addChild(makeLabel(name, 22, {240, y}, Color4B{230, 236, 255, 255}));
            y -= 31;
        }
    }

    void buildPanel() {
        // The rectangle is the part that stretches. In a 64-pixel frame it leaves a 16-pixel
        // border on each side, which keeps its size when the panel grows to 440 x 74.
        NineSliceSprite* panel =
            NineSliceSprite::createWithSpriteFrameName("panel.png", Rect(16, 16, 32, 32));
        if (panel) {
            panel->setContentSize(Size(440, 74));
            panel->setPosition(240, 462);
            addChild(panel);
        }
        // The text box is 400 x 64 around the panel's own centre, which leaves 20 units free at
        // the sides and 5 above and below.
        Label* help = Label::createWithSystemFont(
            "Tap to move the marker, drag the orange tile onto the board, Back or Esc quits.", "",
            17, Size(400, 64), TextHAlignment::Center, TextVAlignment::Center);
        help->setTextColor(Color4B{30, 38, 70, 255});
        help->setPosition(240, 462);
        addChild(help);
    }

    // The game's own atlas, when the art has been built: a row of its first block frames.
    void buildGameAtlasRow() {
        SpriteFrameCache* frames = SpriteFrameCache::getInstance();
        if (!FileUtils::getInstance()->isFileExist("pack.plist")) return;
        // The file is loaded only when its first frame is not in the cache yet; if loading fails,
        // the row is left out and the rest of the screen is still built.
        if (!frames->hasSpriteFrame("block00.png") &&
            !frames->addSpriteFramesWithFile("pack.plist"))
            return;
        for (int i = 0; i < 8; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "block%02d.png", i);
            // A missing frame leaves a gap, since the position below comes from i and not from the
            // number of blocks placed.
            if (!frames->hasSpriteFrame(name)) continue;
            Sprite* block = Sprite::createWithSpriteFrameName(name);
            float side = std::fmax(block->getContentSize().width, block->getContentSize().height);
            // Scales the longer side to 32 and keeps the proportions, so blocks 40 apart stay 8
            // clear of each other. The test avoids dividing by zero for an empty frame.
            if (side > 0) block->setScale(32.0f / side);
            block->setPosition(100 + 40.0f * i, 400);
            addChild(block);
        }
    }

    void buildBoard() {
        SpriteFrame* tileFrame = SpriteFrameCache::getInstance()->getSpriteFrameByName("tile.png");
        // Without the tile frame there is no board, tile or marker, which is why onTouchBegan()
        // tests tile_ and marker_ before using them.
        if (!tileFrame) return;
        // The whole board in one batch: one draw call for all its cells.
        SpriteBatch* board =
            SpriteBatch::createWithTexture(tileFrame->getTexture(), kBoardColumns * kBoardRows);
        for (int r = 0; r < kBoardRows; ++r) {
            for (int c = 0; c < kBoardColumns; ++c) {
                Sprite* cell = Sprite::createWithSpriteFrame(tileFrame);
                // Makes the cell 38 wide whatever the size of the art: a 64-pixel frame gets 38 /
                // 64, about 0.59.
                cell->setScale(kCell / tileFrame->getOriginalSize().width);
                cell->setColor(Color3B{110, 130, 190});
                cell->setOpacity(170);
                cell->setPosition(cellCentre(c, r));
                board->addChild(cell);
            }
        }
        addChild(board);

        // The draggable tile is a child of the layer and not of the batch, so its own z-order puts
        // it above the whole board.
        tile_ = Sprite::createWithSpriteFrame(tileFrame);
        tile_->setScale(kCell / tileFrame->getOriginalSize().width);
        tile_->setPosition(kTileHome);
        tile_->setName("tile");
        addChild(tile_, 5);

        marker_ = Sprite::createWithSpriteFrameName("marker.png");
        if (marker_) {
            marker_->setScale(0.6f);
            marker_->setPosition(60, 285);
            marker_->setName("marker");
            addChild(marker_, 6);
        }
    }

    void buildActionRow() {
        struct Demo {
            const char* caption;
            Action* action;
        };
        // Each pair must end where it began, or the repeats would drift: the move demo goes up 30
        // and then down 30. The scale demo starts at 0.55 and from then on swings between 0.75 and
        // 0.4.
        auto forever = [](FiniteTimeAction* a, FiniteTimeAction* b) {
            return RepeatForever::create(Sequence::create(a, b));
        };
        Demo demos[] = {
            {"move",
             forever(MoveBy::create(0.8f, Vec2(0, 30)), MoveBy::create(0.8f, Vec2(0, -30)))},
            {"fade", forever(FadeOut::create(0.9f), FadeIn::create(0.9f))},
            {"scale", forever(ScaleTo::create(0.7f, 0.75f), ScaleTo::create(0.7f, 0.4f))},
            {"rotate", nullptr},  // needs its star, made below
            {"blink", RepeatForever::create(Blink::create(2.0f, 4))},
            {"ease", forever(EaseIn::create(MoveBy::create(0.8f, Vec2(0, 30)), 3),
                             EaseOut::create(MoveBy::create(0.8f, Vec2(0, -30)), 3))},
        };
        float x = 45;
        // Taken by reference because the rotation entry gets its action inside the loop. The six
        // stars stand 78 apart, from x 45 to 435.
        for (Demo& demo : demos) {
            Sprite* star = Sprite::createWithSpriteFrameName("star.png");
            if (!star) break;
            star->setScale(0.55f);
            star->setPosition(x, 120);
            addChild(star);
            // The rotation demo snaps back to 0 so RotateTo keeps turning the same way.
            if (!demo.action) {
                demo.action = RepeatForever::create(
                    Sequence::create(RotateTo::create(0.8f, 180), RotateTo::create(0.8f, 360),
                                     CallFunc::create([star] { star->setRotation(0); }), nullptr));
            }
            star->runAction(demo.action);
            addChild(makeLabel(demo.caption, 15, {x, 76}, Color4B{180, 190, 220, 255}));
            x += 78;
        }
    }

    void buildMenu() {
        Sprite* normal = Sprite::createWithSpriteFrameName("star.png");
        // A second sprite rather than the same one twice, so that the tint below shows only in the
        // pressed state.
        Sprite* pressed = Sprite::createWithSpriteFrameName("star.png");
        if (!normal || !pressed) return;
        pressed->setColor(Color3B{255, 140, 60});
        soundItem_ = MenuItemSprite::create(normal, pressed, [this](Ref*) { toggleSound(); });
        soundItem_->setScale(0.45f);
        soundItem_->setPosition(445, 30);
        Menu* menu = Menu::create(soundItem_);
        addChild(menu, 10);
        soundLabel_ = makeLabel("sound on", 14, {390, 30}, Color4B{180, 190, 220, 255});
        addChild(soundLabel_, 10);
    }

    void buildStatus() {
        status_ = makeLabel("touch the screen", 16, {62, 30}, Color4B{255, 230, 150, 255});
        status_->setAnchorPoint(Vec2(0, 0.5f));  // grows to the right as the text changes
        status_->setName("status");
        addChild(status_, 10);
        clock_ = makeLabel("0:00", 16, {30, 30}, Color4B{180, 190, 220, 255});
        addChild(clock_, 10);
    }

    void listen() {
        auto* touches = EventListenerTouchOneByOne::create();
        touches->setSwallowTouches(true);
        touches->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
        touches->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
        touches->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
        touches->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
        auto* keys = EventListenerKeyboard::create();
        keys->onKeyReleased = [this](KeyCode k, Event* e) { onKeyReleased(k, e); };
        EventDispatcher* events = Director::getInstance()->getEventDispatcher();
        events->addEventListenerWithSceneGraphPriority(touches, this);
        events->addEventListenerWithSceneGraphPriority(keys, this);
    }

    bool onTouchBegan(Touch* touch, Event*) override {
        Vec2 at = touch->getLocation();
        showTouch("down", touch);
        // Only a touch that starts on the tile while no finger holds it begins a drag. A second
        // finger on a held tile falls through and counts as a tap.
        if (tile_ && dragId_ < 0 && tile_->getBoundingBox().containsPoint(at)) {
            dragId_ = touch->getId();
            // Keeps the tile from jumping under the finger: a tile at (410, 285) touched at (420,
            // 290) stores (-10, -5), which onTouchMoved() adds to every new touch position.
            dragOffset_ = tile_->getPosition() - at;
            // The tile may still be gliding from its last drop, and that MoveTo would go on
            // pulling it away from the finger.
            tile_->stopAllActions();
            // dropTile() divides by the same 1.15, so the two factors must change together or the
            // tile would change size with each drag.
            tile_->setScale(tile_->getScale() * 1.15f);
            return true;
        }
        ++taps_;
        if (marker_) {
            // Without this, a quick second tap would leave two MoveTo actions setting the marker's
            // position at once.
            marker_->stopAllActions();
            marker_->runAction(EaseOut::create(MoveTo::create(0.3f, at), 2.5f));
        }
        burst(at);
        // From the bottom edge to the top the third argument goes from 0.8 to 1.8, and from left
        // to right the fourth goes from -1 to 1. A tap at (120, 400) gives 1.3 and -0.5.
        if (soundOn_ && FileUtils::getInstance()->isFileExist(kTapSound)) {
            // Higher for taps further up the screen, panned towards the side tapped.
            AudioEngine::playEffect(kTapSound, false, 0.8f + at.y / 800.0f, (at.x - 240) / 240.0f,
                                    0.8f);
        }
        return true;
    }

    void onTouchMoved(Touch* touch, Event*) override {
        showTouch("move", touch);
        // dragId_ takes a touch's id only after onTouchBegan() has found tile_ set, so a match
        // here means there is a tile to move.
        if (touch->getId() == dragId_) tile_->setPosition(touch->getLocation() + dragOffset_);
    }

    void onTouchEnded(Touch* touch, Event*) override {
        showTouch("up", touch);
        if (touch->getId() == dragId_) dropTile();
    }

    void onTouchCancelled(Touch* touch, Event*) override {
        showTouch("cancel", touch);
        // A cancelled drag skips the board test of dropTile(): the tile goes home even from above
        // a cell.
        if (touch->getId() == dragId_) {
            dragId_ = -1;
            tile_->setScale(kCell / 64.0f);
            tile_->runAction(MoveTo::create(0.2f, kTileHome));
        }
    }

    void onKeyReleased(KeyCode key, Event*) override {
        if (key == KeyCode::Back) Director::getInstance()->end();
    }

    // Snaps the tile into the board cell under it, or sends it home when it is off the board.
    void dropTile() {
        dragId_ = -1;
        tile_->setScale(tile_->getScale() / 1.15f);
        Vec2 p = tile_->getPosition() - kBoardOrigin;
        // floor rather than a plain cast, which rounds towards zero: 10 units left of the board is
        // -0.26 cells, and a cast would make that column 0. A tile let go at (227, 243) is (101,
        // 53) from the origin, so column 2, row 1, and it snaps to (221, 247).
        int c = int(std::floor(p.x / kCell)), r = int(std::floor(p.y / kCell));
        bool onBoard = c >= 0 && c < kBoardColumns && r >= 0 && r < kBoardRows;
        Vec2 target = onBoard ? cellCentre(c, r) : kTileHome;
        tile_->runAction(EaseOut::create(MoveTo::create(0.15f, target), 2.0f));
        if (onBoard) burst(target);
    }

    void burst(Vec2 at) {
        std::vector<SpriteFrame*> frames;
        SpriteFrameCache* cache = SpriteFrameCache::getInstance();
        for (const char* name : {"spark0.png", "spark1.png", "spark2.png", "spark3.png"}) {
            if (SpriteFrame* f = cache->getSpriteFrameByName(name)) frames.push_back(f);
        }
        Animation* animation = Animation::create(frames, 0.06f);
        if (!animation) return;
        Sprite* spark = Sprite::createWithSpriteFrame(frames.front());
        spark->setPosition(at);
        addChild(spark, 7);
        // Four frames of 0.06 seconds last 0.24, then the sprite takes itself out of the layer;
        // otherwise each tap would leave one behind.
        spark->runAction(Sequence::create(Animate::create(animation),
                                          CallFunc::create([spark] { spark->removeFromParent(); }),
                                          nullptr));
    }

    void showTouch(const char* what, Touch* touch) {
        char text[96];
        Vec2 at = touch->getLocation();
        // %.0f rounds the position to whole units, and snprintf cuts the text to the buffer if it
        // is ever too long.
        std::snprintf(text, sizeof text, "touch %d %s at %.0f, %.0f   taps %d", touch->getId(),
                      what, at.x, at.y, taps_);
        status_->setString(text);
    }

    void toggleSound() {
        soundOn_ = !soundOn_;
        soundLabel_->setString(soundOn_ ? "sound on" : "sound off");
    }

    void tick() {
        ++seconds_;
        char text[16];
        // 75 seconds show as 1:15. Minutes do not roll over into hours, so an hour shows as 60:00.
        std::snprintf(text, sizeof text, "%d:%02d", seconds_ / 60, seconds_ % 60);
        clock_->setString(text);
    }

    Sprite* tile_ = nullptr;
    Sprite* marker_ = nullptr;
    Label* status_ = nullptr;
    Label* clock_ = nullptr;
    Label* soundLabel_ = nullptr;
    MenuItemSprite* soundItem_ = nullptr;
    // -1 while nobody holds the tile, otherwise the id of the touch that picked it up; dropTile()
    // and a cancel set it back.
    int dragId_ = -1;
    Vec2 dragOffset_;
    // Touches that did not start a drag.
    int taps_ = 0;
    int seconds_ = 0;
    bool soundOn_ = true;
};

}  // namespace

void ShowcaseApp::initContextAttributes() {
    ContextAttributes attrs;  // 8 bits a channel, 24-bit depth, 8-bit stencil, no multisampling
    View::setContextAttributes(attrs);
}

bool ShowcaseApp::applicationDidFinishLaunching() {
    Director* director = Director::getInstance();
    // A view that is already set is kept; a new one is made only when the director has none, and
    // the launch fails if that cannot be done.
    if (!director->getView()) {
        View* view = View::create("tilecrafter");
        if (!view) return false;
        director->setView(view);
    }
    director->setDisplayStats(false);
    director->setAnimationInterval(1.0 / 60.0);
    // The layer places everything by fixed 480 x 800 coordinates. ExactFit stretches them to the
    // window, so other proportions distort the picture rather than crop it.
    director->getView()->setDesignResolutionSize(480, 800, ResolutionPolicy::ExactFit);
    // Set before the layer exists, so that its labels are laid out with the chosen language from
    // the start.
    if (!language_.empty()) TextLayout::getInstance()->setCjkLanguage(language_);
    if (!SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kAtlas)) addFallbackFrames();
    if (FileUtils::getInstance()->isFileExist(kTapSound)) AudioEngine::preloadEffect(kTapSound);

    Scene* scene = Scene::create();
    if (ShowcaseLayer* layer = ShowcaseLayer::create()) scene->addChild(layer);
    director->runWithScene(scene);
    return true;
}

void ShowcaseApp::applicationDidEnterBackground() {
    Director::getInstance()->stopAnimation();
    AudioEngine::pauseAllEffects();
}

void ShowcaseApp::applicationWillEnterForeground() {
    Director::getInstance()->startAnimation();
    AudioEngine::resumeAllEffects();
}

void ShowcaseApp::applicationScreenSizeChanged(int width, int height) {
    View* view = Director::getInstance()->getView();
    // A size below 1 in either direction is ignored, leaving the last usable frame size in place.
    if (!view || width < 1 || height < 1) return;
    Size frame = view->getFrameSize();
    if (frame.width == float(width) && frame.height == float(height)) return;
    view->setFrameSize(float(width), float(height));
    // The design size stays the same at any window size, so positions in the layer stay valid; a
    // policy already chosen is kept.
    view->setDesignResolutionSize(
        480, 800,
        view->hasResolutionPolicy() ? view->getResolutionPolicy() : ResolutionPolicy::ExactFit);
}

Vec2 showcaseTileHome() {
    return kTileHome;
}
Vec2 showcaseCellCentre(int column, int row) {
    return cellCentre(column, row);
}

// Actions need frames to finish before their picture. At 60 frames a second, the 20 frames from
// the tap to its shot are 0.33 seconds, just over the marker's 0.3 second glide.
void playShowcaseFrame(plat::HeadlessPlatform& platform, int frame, int lastFrame,
                       const ShotFunction& shoot) {
    switch (frame) {
        case 30:
            shoot("start");
            break;
        case 40:
            platform.tap(100, 330);  // the marker glides there
            break;
        case 60:
            shoot("tap");
            break;
        case 70:
            // Starts at the tile's centre, so the drag offset is zero, and lets go slightly off
            // the cell's centre, so the tile has to snap into place.
            platform.drag(kTileHome, cellCentre(2, 1) + Vec2(6, -4), 20);  // onto the board
            break;
        case 120:
            shoot("drag");
            platform.touchDown(0, 300, 600);
            platform.touchDown(1, 200, 560);  // a second finger at once
            break;
        case 121:
            shoot("two-fingers");
            platform.touchUp(1, 200, 560);
            platform.touchUp(0, 300, 600);
            break;
        default:
            break;
    }
    // Outside the switch, so a run of any length ends properly, even one that stops on a scripted
    // frame. The picture comes before the key, which ends the director.
    if (frame >= lastFrame) {
        shoot("end");
        platform.pressKey(KeyCode::Back);  // quits, as a player's back key would
    }
}

}  // namespace showcase

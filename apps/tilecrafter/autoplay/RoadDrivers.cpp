#include "RoadDrivers.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "Autoplayer.h"
#include "engine/asset/SpriteFrameCache.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "game/app/IntroScene.h"
#include "game/format/StageFormat.h"
#include "game/menus/MainLayer.h"
#include "game/menus/StageScene.h"
#include "game/menus/StageUILayer.h"
#include "game/more/MoreScene.h"
#include "game/popups/AttendancePopup.h"
#include "game/popups/ChoicePopup.h"
#include "game/popups/SettingPopup.h"
#include "game/puzzle/PuzzleView.h"

namespace autoplay {

namespace {

constexpr int kFirstPopupTag = 100, kLastPopupTag = 121;

// The first layer of the scene of type T.
template <class T>
T* layerOf(const eng::Scene* scene) {
    if (!scene) return nullptr;
    for (eng::Node* child : scene->getChildren())
        if (auto* layer = dynamic_cast<T*>(child)) return layer;
    return nullptr;
}

// The shown sprite under `root` drawing the atlas frame `frame`, depth first.
eng::Sprite* findFrame(const eng::Node* root, const char* frame) {
    eng::SpriteFrame* wanted = eng::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
    if (!root || !wanted) return nullptr;
    for (eng::Node* child : root->getChildren()) {
        if (!child->isVisible()) continue;
        auto* sprite = dynamic_cast<eng::Sprite*>(child);
        if (sprite && sprite->getSpriteFrame() == wanted) return sprite;
        if (eng::Sprite* below = findFrame(child, frame)) return below;
    }
    return nullptr;
}

// The centre of a node's box on screen, in design units.
eng::Vec2 centreOf(const eng::Node* node) {
    const eng::Node* parent = node->getParent();
    eng::Rect box = node->getBoundingBox();
    eng::Vec2 mid(box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2);
    return parent ? parent->convertToWorldSpace(mid) : mid;
}

// The first child tagged as a popup, or null.
eng::Node* openPopup(const eng::Node* screen) {
    for (eng::Node* child : screen->getChildren())
        if (child->getTag() >= kFirstPopupTag && child->getTag() <= kLastPopupTag) return child;
    return nullptr;
}

// The back key, pressed and released, on the road a desktop's Escape takes.
void pressBack() {
    eng::EventDispatcher* events = eng::Director::getInstance()->getEventDispatcher();
    events->dispatchKey(eng::KeyCode::Back, true);
    events->dispatchKey(eng::KeyCode::Back, false);
}

const char* modeButtonFrame(int mode) {
    static const char* const kFrames[] = {"btn_classic.png", "btn_double.png", "btn_shape.png",
                                          "btn_spin.png",    "btn_trick.png",  "btn_fusion.png"};
    return mode >= 0 && mode < 6 ? kFrames[mode] : nullptr;
}

// Where the menu lays out the mode buttons, should a frame not be found by name.
eng::Vec2 modeButtonPlace(int mode) {
    return {mode % 2 == 0 ? 135.0f : 345.0f, 610.0f - 125.0f * static_cast<float>(mode / 2)};
}

}  // namespace

void addRoadDrivers(Autoplayer& player) {
    player.addDriver(std::make_unique<LogoDriver>());
    player.addDriver(std::make_unique<MenuDriver>());
    player.addDriver(std::make_unique<StageListDriver>());
    player.addDriver(std::make_unique<RoadEndDriver>(player));
}

// ---- logo and cross-promotion -----------------------------------------------------------

bool LogoDriver::recognises(const eng::Scene* scene) const {
    return layerOf<tc::IntroScene>(scene) || layerOf<tc::MoreScene>(scene);
}

void LogoDriver::onScreenShown(Context& ctx) {
    backs_ = 0;
    ctx.screenshot(layerOf<tc::MoreScene>(ctx.scene()) ? "more-games" : "logo");
    ctx.wait(0.5);
}

void LogoDriver::plan(Context& ctx) {
    if (!layerOf<tc::MoreScene>(ctx.scene())) return ctx.wait(0.5);  // the logo leads on
    if (++backs_ > 3) return ctx.fail("the cross-promotion screen does not close");
    pressBack();
    ctx.wait(1.0);
}

// ---- main menu --------------------------------------------------------------------------

tc::MainLayer* MenuDriver::menu(const Context& ctx) {
    return layerOf<tc::MainLayer>(ctx.scene());
}

bool MenuDriver::recognises(const eng::Scene* scene) const {
    return layerOf<tc::MainLayer>(scene) != nullptr;
}

void MenuDriver::onScreenShown(Context& ctx) {
    taps_ = 0;
    menuShotPending_ = true;
    ctx.wait(0.5);  // the attendance card comes with the menu's entry
}

void MenuDriver::plan(Context& ctx) {
    tc::MainLayer* layer = menu(ctx);
    if (!layer) return;
    if (++taps_ > kTapLimit * 4) return ctx.fail("the main menu does not lead on");

    if (eng::Node* popup = openPopup(layer)) {
        switch (popup->getTag()) {
            case tc::AttendancePopup::kTag: {
                if (!attendanceShot_) ctx.screenshot("attendance");
                attendanceShot_ = true;
                eng::Sprite* get = findFrame(popup, "everyday_get.png");
                ctx.tap(get ? centreOf(get) : eng::Vec2(240, 175));
                break;
            }
            case tc::SettingPopup::kTag: {
                if (!settingsSeen_) ctx.screenshot("settings");
                settingsSeen_ = true;
                eng::Sprite* close = findFrame(popup, "close_btn.png");
                ctx.tap(close ? centreOf(close) : eng::Vec2(438, 545));
                break;
            }
            case tc::MainLayer::kQuitDialogTag: {
                ctx.screenshot("quit-dialog");
                auto* dialog = dynamic_cast<tc::ChoicePopup*>(popup);
                eng::Vec2 yes = dialog && dialog->getYesButton() ? centreOf(dialog->getYesButton())
                                                                 : eng::Vec2(380, 80);
                // The yes ends the program within the touch, so the player will see no
                // further frame: the tap is made here and the run counted as done.
                eng::EventDispatcher* events = eng::Director::getInstance()->getEventDispatcher();
                events->dispatchTouch(eng::TouchPhase::Began, 0, yes);
                events->dispatchTouch(eng::TouchPhase::Ended, 0, yes);
                if (!eng::Director::getInstance()->isEnding())
                    return ctx.fail("the quit dialog's yes does not end the program");
                return ctx.finish();
            }
            default: {
                char what[32];
                std::snprintf(what, sizeof what, "popup-%d", popup->getTag());
                ctx.screenshot(what);
                pressBack();
                break;
            }
        }
        ctx.wait(0.5);
        return;
    }
    if (menuShotPending_) {
        ctx.screenshot("menu");
        menuShotPending_ = false;
    }

    if (!settingsSeen_) {
        eng::Sprite* options = findFrame(layer, "btn_option.png");
        ctx.tap(options ? centreOf(options) : eng::Vec2(450, 691));
        ctx.wait(0.5);
        return;
    }
    if (ctx.cleared() >= ctx.settings().stages) {
        pressBack();  // opens the quit dialog
        ctx.wait(0.5);
        return;
    }
    int mode = ctx.settings().mode;
    const char* frame = modeButtonFrame(mode);
    if (!frame) return ctx.fail("no mode to play");
    eng::Sprite* button = findFrame(layer, frame);
    ctx.tap(button ? centreOf(button) : modeButtonPlace(mode));
    ctx.wait(0.5);
}

// ---- stage list -------------------------------------------------------------------------

tc::StageUILayer* StageListDriver::overlay(const Context& ctx) {
    return layerOf<tc::StageUILayer>(ctx.scene());
}

tc::StageScene* StageListDriver::list(const Context& ctx) {
    tc::StageUILayer* frame = overlay(ctx);
    if (!frame) return nullptr;
    for (eng::Node* child : frame->getChildren())
        if (auto* l = dynamic_cast<tc::StageScene*>(child)) return l;
    return nullptr;
}

bool StageListDriver::recognises(const eng::Scene* scene) const {
    return layerOf<tc::StageUILayer>(scene) != nullptr;
}

void StageListDriver::onScreenShown(Context& ctx) {
    moves_ = 0;
    char name[32];
    std::snprintf(name, sizeof name, "stage-list-%s", ctx.settings().modeName.c_str());
    ctx.screenshot(name);
    ctx.wait(0.3);
}

void StageListDriver::plan(Context& ctx) {
    tc::StageUILayer* frame = overlay(ctx);
    tc::StageScene* l = list(ctx);
    if (!frame || !l) return ctx.fail("the stage list has no stages");
    if (++moves_ > kMoveLimit) return ctx.fail("the stage list does not bring the stage to play");
    if (eng::Node* popup = openPopup(frame)) {
        char what[32];
        std::snprintf(what, sizeof what, "popup-%d", popup->getTag());
        ctx.screenshot(what);
        pressBack();
        ctx.wait(0.5);
        return;
    }
    if (ctx.cleared() >= ctx.settings().stages) {
        pressBack();  // back to the menu
        ctx.wait(1.0);
        return;
    }
    if (l->getVelocity() != 0) return ctx.wait(0.1);  // let a glide settle
    int target = l->clearLevel() + 1;
    if (target > l->getStageCount()) return ctx.fail("every stage of the mode is cleared");

    // Tap the stage once its middle is inside the clip (the first row never comes higher
    // than 56); otherwise drag it towards the middle, ending with the finger still, so no
    // glide carries it past.
    eng::Rect clip = l->clipRect();
    float y = l->stageY(target);
    if (eng::Sprite* image = l->findStageInView(target)) {
        eng::Vec2 at = centreOf(image);
        if (at.y > clip.origin.y + 20 && at.y < clip.origin.y + clip.size.height - 20) {
            ctx.tap(at);
            ctx.wait(0.5);
            return;
        }
    }
    float dy = std::clamp(kTapHeight - y, -400.0f, 400.0f);
    eng::Vec2 from(240, kTapHeight - dy / 2), to(240, kTapHeight + dy / 2);
    Gesture g;
    g.push_back({TouchStep::Down, from, 2});
    const int steps = 24;
    for (int i = 1; i <= steps; ++i)
        g.push_back({TouchStep::Move, from + (to - from) * (float(i) / float(steps)), 1});
    g.push_back({TouchStep::Move, to, 1});
    g.push_back({TouchStep::Up, to, 2});
    ctx.perform(std::move(g));
    ctx.wait(0.2);
}

// ---- the end of the road ----------------------------------------------------------------

const tc::PuzzleView* RoadEndDriver::screen(const eng::Scene* scene) {
    return layerOf<const tc::PuzzleView>(scene);
}

bool RoadEndDriver::recognises(const eng::Scene* scene) const {
    const tc::PuzzleView* gs = screen(scene);
    if (!gs) return false;
    // Asked on every idle frame of a puzzle screen from its first on, so the count taken
    // when a new screen is first seen is the count before its stage.
    if (scene != seen_) {
        seen_ = scene;
        clearedBefore_ = player_.cleared();
    }
    if (!gs->popup(tc::popup_tag::kResult)) return false;
    // The puzzle driver reports the clear first; the popup is ours from then on.
    if (player_.cleared() <= clearedBefore_) return false;
    bool lastOfMode = gs->stage() >= tc::stage::stageCount(gs->mode());
    return lastOfMode || player_.cleared() >= player_.settings().stages;
}

void RoadEndDriver::plan(Context& ctx) {
    eng::Scene* scene = ctx.scene();
    if (scene != scene_) {
        scene_ = scene;
        shot_ = false;
        backs_ = 0;
    }
    if (!shot_) {
        shot_ = true;
        ctx.wait(1.6);  // the banner has gone and the buttons are in
        return;
    }
    if (backs_ == 0) ctx.screenshot("result");
    if (++backs_ > 3) return ctx.fail("the back key does not leave the result popup");
    pressBack();
    ctx.wait(1.0);
}

}  // namespace autoplay

/*
 * Shows a plain white backdrop and ties the banner to the screen's time on stage: entering sends
 * the hide message, leaving sends the show message. The only button tag acted on is back, which
 * replaces the scene with the main menu.
 */
#include "game/more/MoreScene.h"

#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "game/bridge/Adapter.h"
#include "game/bridge/MessageCodes.h"
#include "game/ui/SafeareaManager.h"
#include "game/ui/ScaledScene.h"
#include "game/ui/ScreenFactory.h"

namespace tc {

namespace {
constexpr int kShowBanner = msg::out::kShowBanner;
constexpr int kHideBanner = msg::out::kHideBanner;
}  // namespace

eng::Scene* MoreScene::createScene() {
    return createScaledScene<MoreScene>();
}

bool MoreScene::init() {
    if (!SBLayer::init()) return false;
    if (eng::Sprite* background = eng::Sprite::create()) {
        // The sprite is created without an image, so the rectangle gives it its size before the
        // background scale is applied.
        background->setTextureRect(eng::Rect(0, 0, 480, 800));
        background->setColor(eng::Color3B::white());
        background->setPosition(240, 400);
        eng::Vec2 scale = SafeareaManager::getInstance()->getBgScale();
        background->setScale(scale.x, scale.y);
        addChild(background);
    }
    return true;
}

void MoreScene::onEnter() {
    SBLayer::onEnter();
    Adapter::getInstance()->send(kHideBanner);
}

void MoreScene::onExit() {
    // Sent on every exit, to pair with the hide in onEnter().
    Adapter::getInstance()->send(kShowBanner);
    SBLayer::onExit();
}

void MoreScene::callback_btn(Button*, TAG_BTN tag) {
    if (tag == TAG_BTN_BACK) eng::Director::getInstance()->replaceScene(screens::mainMenu());
}

}  // namespace tc

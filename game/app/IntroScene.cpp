#include "game/app/IntroScene.h"

#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "game/bridge/Adapter.h"
#include "game/menus/MainLayer.h"
#include "game/more/MoreManager.h"
#include "game/more/MoreScene.h"
#include "game/ui/SafeareaManager.h"
#include "game/ui/ScaledScene.h"

namespace tc {

namespace {
constexpr const char* kTickKey = "logo_tick";
constexpr int kLogoZ = 2;
}  // namespace

eng::Scene* IntroScene::createScene() {
    return createScaledScene<IntroScene>();
}

bool IntroScene::init() {
    if (!CsLayer::init()) return false;

    if (eng::Sprite* white = eng::Sprite::create()) {
        white->setTextureRect(eng::Rect(0, 0, 480, 800));
        white->setColor(eng::Color3B::white());
        white->setPosition(240, 400);
        eng::Vec2 scale = SafeareaManager::getInstance()->getBgScale();
        white->setScale(scale.x, scale.y);
        addChild(white);
    }
    // A missing logo is reported by the texture cache; the screen still runs its course.
    if (eng::Sprite* logo = eng::Sprite::create(kLogoImage)) {
        logo->setPosition(240, 400);
        addChild(logo, kLogoZ);
    }

    tickCount_ = 0;
    schedule([this](float dt) { tick(dt); }, kTickInterval, kTickKey);
    return true;
}

void IntroScene::tick(float) {
    ++tickCount_;
    // Asked on every tick, the first nine included, so the host sees the questions it expects.
    bool consentEnded = Adapter::getInstance()->ump_getConsentProcessEnd();
    if (!consentEnded || tickCount_ < kMinimumTicks) return;
    unschedule(kTickKey);
    eng::Scene* next =
        MoreManager::isMoreViewOk() ? MoreScene::createScene() : MainLayer::createScene();
    eng::Director::getInstance()->replaceScene(next);
}

}  // namespace tc

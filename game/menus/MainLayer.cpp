#include "game/menus/MainLayer.h"

#include <vector>

#include "engine/action/ActionInterval.h"
#include "engine/action/Animate.h"
#include "engine/asset/SpriteFrameCache.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatch.h"
#include "game/app/SafeareaManager.h"

namespace tc {

eng::Scene* MainLayer::createScene() {
    eng::Scene* scene = eng::Scene::create();
    if (!scene) return nullptr;
    if (MainLayer* layer = eng::createAutoreleased<MainLayer>()) {
        eng::Vec2 scale = SafeareaManager::getInstance()->getScreenScale();
        layer->setScale(scale.x, scale.y);
        scene->addChild(layer);
    }
    return scene;
}

bool MainLayer::init() {
    if (!CsLayer::init()) return false;
    // The menu's backdrop and animated title, so the screen after the logo is already the
    // menu's own; its buttons and popups come with the rest of the menu.
    eng::SpriteBatch* batch = eng::SpriteBatch::create("pack.png", 29);
    if (!batch) return true;
    addChild(batch);
    eng::Vec2 bgScale = SafeareaManager::getInstance()->getBgScale();
    auto addFrame = [&](const char* name, eng::Vec2 at, int z) -> eng::Sprite* {
        eng::Sprite* sprite = eng::Sprite::createWithSpriteFrameName(name);
        if (sprite) {
            sprite->setPosition(at);
            batch->addChild(sprite, z);
        }
        return sprite;
    };
    for (const auto& [name, z] : {std::pair{"bg_ingame.png", 0}, std::pair{"bg1.png", 1}}) {
        if (eng::Sprite* bg = addFrame(name, {240, 400}, z)) bg->setScale(bgScale.x, bgScale.y);
    }
    addFrame("bottom_bar.png", {240, 30}, 5);
    if (eng::Sprite* title = addFrame("gametitle000.png", {240, 691}, 5)) {
        std::vector<eng::SpriteFrame*> frames;
        eng::SpriteFrameCache* cache = eng::SpriteFrameCache::getInstance();
        for (const char* name :
             {"gametitle000.png", "gametitle001.png", "gametitle002.png", "gametitle003.png",
              "gametitle004.png", "gametitle005.png", "gametitle000.png"}) {
            if (eng::SpriteFrame* frame = cache->getSpriteFrameByName(name))
                frames.push_back(frame);
        }
        if (frames.size() == 7) {
            eng::Animate* shine = eng::Animate::create(eng::Animation::create(frames, 0.1f, 1));
            title->runAction(eng::RepeatForever::create(
                eng::Sequence::create(shine, eng::DelayTime::create(2.0f))));
        }
    }
    return true;
}

void MainLayer::onEnter() {
    CsLayer::onEnter();
    addInputListeners(kKeysAtSceneGraphPriority);
}

}  // namespace tc

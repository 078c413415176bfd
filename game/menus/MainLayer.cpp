#include "game/menus/MainLayer.h"

#include "engine/scene/Scene.h"
#include "game/app/SafeareaManager.h"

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
    return CsLayer::init();
}

void MainLayer::onEnter() {
    CsLayer::onEnter();
    addInputListeners(kKeysAtSceneGraphPriority);
}

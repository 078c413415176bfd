// How every screen of the game is put on stage: a scene holding the screen's one root layer,
// scaled by the safe area's screen scale, so no screen can forget the scale.
#pragma once

#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "game/ui/SafeareaManager.h"

namespace tc {

// A new scene with a new `ScreenLayer` in it; null when the scene cannot be made. A layer
// whose init fails leaves the scene empty, as a screen that could not load its art would.
template <class ScreenLayer>
eng::Scene* createScaledScene() {
    eng::Scene* scene = eng::Scene::create();
    if (!scene) return nullptr;
    if (ScreenLayer* layer = eng::createAutoreleased<ScreenLayer>()) {
        const eng::Vec2 scale = SafeareaManager::getInstance()->getScreenScale();
        layer->setScale(scale.x, scale.y);
        scene->addChild(layer);
    }
    return scene;
}

}  // namespace tc

// Placeholder so the screens that open this one build before it is written; replaced by
// the real screen.
#include "game/puzzle/GameScene.h"

#include "engine/scene/Scene.h"

namespace tc {

eng::Scene* GameScene::scene() {
    eng::Scene* scene = eng::Scene::create();
    if (!scene) return nullptr;
    if (GameScene* layer = eng::createAutoreleased<GameScene>()) scene->addChild(layer);
    return scene;
}

}  // namespace tc

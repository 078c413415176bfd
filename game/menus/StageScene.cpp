// Placeholder so the screens that open this one build before it is written; replaced by
// the real screen.
#include "game/menus/StageScene.h"

#include "engine/scene/Scene.h"

namespace tc {

eng::Scene* StageScene::scene() {
    eng::Scene* scene = eng::Scene::create();
    if (!scene) return nullptr;
    if (StageScene* layer = eng::createAutoreleased<StageScene>()) scene->addChild(layer);
    return scene;
}

}  // namespace tc
